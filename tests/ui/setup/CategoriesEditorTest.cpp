// The categories editor over a real competition file: the secretary ticks
// categories and disciplines, by mouse and by keyboard, and clears them again.

#include "ui/SetupTestSupport.h"

#include "core/entities.h"
#include "ui/screens/setup/CategoriesEditor.h"

#include <QCheckBox>
#include <QLabel>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

// The order counts: QStringList compares position by position, so a category holding the same five
// in another order would not be equal to this.
const QStringList kAllDisciplines = {u"sprint"_s, u"parallel"_s, u"slalom"_s, u"long"_s, u"combined"_s};

// The tests act on the widgets and then read the database, or write to the database and then look
// at the widgets. Between the two they run the queued work, because the editor catches up with the
// file there.
class CategoriesEditorTest : public test::SetupScreenFixture {
protected:
    // The competition has to exist first, because the editor is built over *file. A test that
    // needs the file reopened deletes the editor before that.
    void openEditor(const QString& templateId = u"standard"_s)
    {
        createCompetition(templateId);
        editor = host->add(new CategoriesEditor(*ctx, *file));
        ASSERT_TRUE(host->show());
    }

    // A null box, as a lookup for a missing category may give, fails here instead of crashing in
    // mouseClick. The queued work runs before returning, so the caller can check the stored result
    // at once.
    void click(QCheckBox* box)
    {
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
        test::runQueued();
    }

    // The name is built from the three parts of the key: R6, u16 and F give
    // categoryCheck_R6_u16_F.
    QCheckBox* categoryBox(const QString& boatClass, const QString& ageGroup, const QString& sex)
    {
        return find<QCheckBox>(u"categoryCheck_%1_%2_%3"_s.arg(boatClass, ageGroup, sex));
    }

    // The texts of a table's labels as the secretary reads them: rows top to
    // bottom, each row left to right.
    std::vector<QStringList> readTable(const QString& tableName) const
    {
        auto* table = host->get()->findChild<QWidget*>(tableName);
        std::vector<std::pair<QPoint, QString>> cells;
        // Visibility is asked relative to the table, so the labels are still read if the table
        // itself is hidden, while a label hidden inside it is left out. Check boxes are not
        // labels, so a row of ticks contributes only its heading.
        for (QLabel* label : table->findChildren<QLabel*>())
            if (label->isVisibleTo(table))
                cells.emplace_back(label->geometry().center(), label->text());
        std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
            return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
        });
        std::vector<QStringList> rows;
        int lastY = -1;
        for (const auto& [centre, text] : cells) {
            // Centres up to 4 pixels apart count as one row: after a label at y 20, one at 23
            // joins its row and one at 52 starts the next. The comparison is with the label just
            // before, not with the first of the row.
            if (rows.empty() || std::abs(centre.y() - lastY) > 4)
                rows.emplace_back();
            rows.back() << text;
            lastY = centre.y();
        }
        return rows;
    }

    // A missing category is recorded as a failure and an empty one is returned, so the test goes
    // on and later checks on it may fail too.
    Category stored(const CategoryKey& key)
    {
        const std::optional<Category> found = findCategory(db(), key);
        EXPECT_TRUE(found.has_value()) << categoryLabel(key).toStdString();
        return found.value_or(Category{});
    }

    // A crew of a fresh team in the category.
    void enterCrew(CategoryId category)
    {
        // The team is stored before the crew, which refers to it by id.
        Team team;
        team.id = u"team-1"_s;
        team.name = u"Сплав"_s;
        upsertTeam(db(), team);
        addCrew(db(), category, team.id, 7);
    }

    CategoriesEditor* editor = nullptr;
};

TEST_F(CategoriesEditorTest, StandardTableHasAColumnPerBoatClassAndARowPerAgeGroupAndSex)
{
    openEditor();
    EXPECT_EQ(find<QLabel>(u"categoriesHint"_s)->text(), u"Отметьте зачёты, которые проводятся на соревновании."_s);
    const std::vector<QStringList> expected = {
        {u"Группа"_s, u"R4"_s, u"R6"_s},
        {u"мужчины"_s},
        {u"женщины"_s},
        {u"юниоры до 26 лет"_s},
        {u"юниорки до 26 лет"_s},
        {u"юниоры до 24 лет"_s},
        {u"юниорки до 24 лет"_s},
        {u"юниоры до 20 лет"_s},
        {u"юниорки до 20 лет"_s},
        {u"юноши до 16 лет"_s},
        {u"девушки до 16 лет"_s},
    };
    EXPECT_EQ(readTable(u"categoryTable"_s), expected);
    // Ten groups times two boat classes.
    EXPECT_EQ(editor->findChild<QWidget*>(u"categoryTable"_s)->findChildren<QCheckBox*>().size(), 20);
    EXPECT_EQ(categoryBox(u"R6"_s, u"u16"_s, u"F"_s)->accessibleName(), u"R6 девушки до 16 лет"_s);
    EXPECT_FALSE(find<QLabel>(u"disciplinesHeading"_s)->isVisibleTo(editor));
    EXPECT_FALSE(find<QWidget>(u"disciplineTable"_s)->isVisibleTo(editor));
}

TEST_F(CategoriesEditorTest, MountainWaterTableAndATemplateChangeReshapingIt)
{
    openEditor();
    // The change goes straight to the database, past the editor, so the new table shows that the
    // editor follows the file and not just its own clicks.
    changeTemplate(db(), u"gornaya-voda"_s, u"2026-05-01T09:00:00.000Z"_s);
    test::runQueued();

    const std::vector<QStringList> expected = {
        {u"Группа"_s, u"R6"_s},
        {u"мужчины 18–35 лет"_s},
        {u"женщины 18–35 лет"_s},
        {u"юноши 14–17 лет"_s},
        {u"девушки 14–17 лет"_s},
    };
    EXPECT_EQ(readTable(u"categoryTable"_s), expected);
    // Boxes of the old table must be gone: this template has no R4 column and no open group, so
    // both lookups give null.
    EXPECT_EQ(editor->categoryCheck({u"R4"_s, u"gv18"_s, u"M"_s}), nullptr);
    EXPECT_EQ(editor->categoryCheck({u"R6"_s, u"open"_s, u"M"_s}), nullptr);

    click(categoryBox(u"R6"_s, u"gv14"_s, u"F"_s));
    EXPECT_EQ(stored({u"R6"_s, u"gv14"_s, u"F"_s}).disciplines, kAllDisciplines);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(CategoriesEditorTest, ATickedCategoryGetsEveryDisciplineAndARowInTheSecondTable)
{
    openEditor();
    // R6 is ticked before R4, so the row order expected below can't come from the order of
    // ticking.
    click(categoryBox(u"R6"_s, u"open"_s, u"M"_s));
    click(categoryBox(u"R4"_s, u"open"_s, u"F"_s));

    const Category men = stored({u"R6"_s, u"open"_s, u"M"_s});
    const Category women = stored({u"R4"_s, u"open"_s, u"F"_s});
    EXPECT_EQ(men.disciplines, kAllDisciplines);
    EXPECT_TRUE(categoryBox(u"R6"_s, u"open"_s, u"M"_s)->isChecked());

    EXPECT_TRUE(find<QLabel>(u"disciplinesHeading"_s)->isVisibleTo(editor));
    EXPECT_EQ(find<QLabel>(u"disciplinesHeading"_s)->text(), u"Дисциплины в зачётах"_s);
    // Rows in the order of the categories: R4 before R6.
    const std::vector<QStringList> expected = {
        {u"Зачёт"_s, u"Спринт"_s, u"Параллельный спринт"_s, u"Слалом"_s, u"Длинная гонка"_s, u"Многоборье"_s},
        {u"R4 женщины"_s},
        {u"R6 мужчины"_s},
    };
    EXPECT_EQ(readTable(u"disciplineTable"_s), expected);
    for (const QString& discipline : kAllDisciplines) {
        QCheckBox* box = editor->disciplineCheck(men.id, discipline);
        ASSERT_NE(box, nullptr);
        // The id goes into %1 and the discipline into %2, so id 3 with slalom gives
        // disciplineCheck_3_slalom.
        EXPECT_EQ(box->objectName(), u"disciplineCheck_%1_%2"_s.arg(men.id).arg(discipline));
        EXPECT_TRUE(box->isChecked()) << discipline.toStdString();
        EXPECT_TRUE(editor->disciplineCheck(women.id, discipline)->isChecked());
    }
    EXPECT_EQ(editor->disciplineCheck(men.id, u"slalom"_s)->accessibleName(), u"R6 мужчины: Слалом"_s);
}

TEST_F(CategoriesEditorTest, ClearingAndTickingADisciplineWritesTheCategorysSet)
{
    openEditor();
    click(categoryBox(u"R4"_s, u"u20"_s, u"M"_s));
    const CategoryId id = stored({u"R4"_s, u"u20"_s, u"M"_s}).id;

    // Five disciplines less these two leave sprint, slalom and long, still in their usual order.
    click(editor->disciplineCheck(id, u"parallel"_s));
    click(editor->disciplineCheck(id, u"combined"_s));
    EXPECT_EQ(stored({u"R4"_s, u"u20"_s, u"M"_s}).disciplines,
              (QStringList{u"sprint"_s, u"slalom"_s, u"long"_s}));
    // Ticked last, yet after the reopening below it is expected second, between sprint and slalom:
    // the set is kept in the fixed order, not in the order of ticking.
    click(editor->disciplineCheck(id, u"parallel"_s));
    EXPECT_FALSE(editor->disciplineCheck(id, u"combined"_s)->isChecked());
    EXPECT_TRUE(editor->disciplineCheck(id, u"parallel"_s)->isChecked());

    // The editor was built over *file, so it goes before the file is reopened, and the pointer is
    // cleared so that it doesn't dangle.
    delete editor;
    editor = nullptr;
    reopen();
    EXPECT_EQ(stored({u"R4"_s, u"u20"_s, u"M"_s}).disciplines,
              (QStringList{u"sprint"_s, u"parallel"_s, u"slalom"_s, u"long"_s}));
}

TEST_F(CategoriesEditorTest, ClearingACategoryWithCrewsAsksFirst)
{
    openEditor();
    const CategoryKey key{u"R6"_s, u"u24"_s, u"F"_s};
    QCheckBox* box = categoryBox(u"R6"_s, u"u24"_s, u"F"_s);
    click(box);
    // The crew needs the category's id, which exists only after the tick above has been stored.
    enterCrew(stored(key).id);
    test::runQueued();

    struct Case {
        QString answer;
        bool kept;
    };
    // Cancelling has to come first: it leaves the category and its crew in place, so the second
    // pass starts from the same state. Deleting first would leave nothing to ask about.
    for (const Case& c : {Case{u"Отмена"_s, true}, Case{u"Удалить"_s, false}}) {
        SCOPED_TRACE(c.answer.toStdString());
        const std::size_t asked = dialogs.messageQuestions().size();
        // The answer is queued before the click, since the question is asked and answered while
        // the click is being handled.
        dialogs.queueMessageAnswer(c.answer);
        click(box);
        // The list of questions grows over both passes, so the count must rise by exactly one. It
        // is an ASSERT because back() needs a list that isn't empty.
        ASSERT_EQ(dialogs.messageQuestions().size(), asked + 1);
        const auto& question = dialogs.messageQuestions().back();
        EXPECT_EQ(question.message,
                  u"В зачёте «R6 юниорки до 24 лет» уже есть экипажи: 1. Удалить зачёт вместе с ними?"_s);
        EXPECT_EQ(question.title, u"Плайксора"_s);
        EXPECT_EQ(question.buttons.labels, (QStringList{u"Удалить"_s, u"Отмена"_s}));
        EXPECT_EQ(findCategory(db(), key).has_value(), c.kept);
        // The click itself clears the tick, so after a cancel the editor has to set it again.
        EXPECT_EQ(box->isChecked(), c.kept);
        EXPECT_EQ(find<QLabel>(u"disciplinesHeading"_s)->isVisibleTo(editor), c.kept);
    }
    // The crew went with its category.
    EXPECT_FALSE(db().get(u"SELECT 1 FROM crew"_s).has_value());
}

TEST_F(CategoriesEditorTest, ClearingACategoryWithoutCrewsDeletesItAtOnce)
{
    openEditor();
    QCheckBox* box = categoryBox(u"R4"_s, u"u26"_s, u"M"_s);
    click(box);
    ASSERT_TRUE(findCategory(db(), {u"R4"_s, u"u26"_s, u"M"_s}).has_value());

    click(box);
    EXPECT_TRUE(dialogs.messageQuestions().empty());
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(listCategories(db()).empty());
    EXPECT_FALSE(find<QWidget>(u"disciplineTable"_s)->isVisibleTo(editor));

    delete editor;
    editor = nullptr;
    reopen();
    EXPECT_TRUE(listCategories(db()).empty());
}

TEST_F(CategoriesEditorTest, TabAndSpaceTickCategoriesWithoutLosingTheKeyboard)
{
    openEditor();
    QCheckBox* first = categoryBox(u"R4"_s, u"open"_s, u"M"_s);
    ASSERT_TRUE(test::focusByTab(first));

    QTest::keyClick(first, Qt::Key_Space);
    test::runQueued();
    EXPECT_TRUE(findCategory(db(), {u"R4"_s, u"open"_s, u"M"_s}).has_value());
    // The write makes the editor refresh; if that rebuilt the boxes, the focus would be lost and
    // the next Tab would start elsewhere.
    EXPECT_TRUE(first->hasFocus());

    QTest::keyClick(first, Qt::Key_Tab);
    QCheckBox* second = categoryBox(u"R6"_s, u"open"_s, u"M"_s);
    ASSERT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Space);
    test::runQueued();
    EXPECT_TRUE(second->hasFocus());

    // On down the first table, then into the disciplines of the first row.
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_TRUE(categoryBox(u"R4"_s, u"open"_s, u"F"_s)->hasFocus());
    // From R4 women the first step back reaches R6 men and the second R4 men, whose tick the space
    // then clears.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    test::runQueued();
    EXPECT_TRUE(first->hasFocus());
    EXPECT_FALSE(findCategory(db(), {u"R4"_s, u"open"_s, u"M"_s}).has_value());

    const std::vector<Category> categories = listCategories(db());
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(categories[0].key(), (CategoryKey{u"R6"_s, u"open"_s, u"M"_s}));
    EXPECT_EQ(categories[0].disciplines, kAllDisciplines);

    // The last box of the first table; one more Tab has to cross into the second table, where R6
    // men is the only row left.
    QCheckBox* lastCategory = categoryBox(u"R6"_s, u"u16"_s, u"F"_s);
    ASSERT_TRUE(test::focusByTab(lastCategory));
    QTest::keyClick(lastCategory, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor->disciplineCheck(categories[0].id, u"sprint"_s));
}

} // namespace
} // namespace plyx::ui
