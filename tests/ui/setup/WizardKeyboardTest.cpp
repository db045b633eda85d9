// The evening of the technical meeting, without the mouse: a new
// competition's details, two categories and a five-judge panel set up in the
// wizard with Tab, Enter, Space, the arrows and typing only.

#include "ui/SetupTestSupport.h"

#include "core/entities.h"
#include "data/Registry.h"
#include "ui/screens/setup/NewCompetitionWizard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

class WizardKeyboardTest : public SetupScreenFixture {
protected:
    static QWidget* focused() { return QApplication::focusWidget(); }

    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = focused();
        ASSERT_NE(target, nullptr) << "nothing has the keyboard";
        QTest::keyClick(target, key, modifiers);
        runQueued();
    }

    static void type(const QString& text)
    {
        QWidget* target = focused();
        ASSERT_NE(target, nullptr) << "nothing has the keyboard";
        typeText(target, text);
        runQueued();
    }

    // Tab until the named widget has the keyboard; fails after 60 presses.
    static void tabTo(const QString& name)
    {
        for (int i = 0; i < 60; ++i) {
            if (focused() && focused()->objectName() == name)
                return;
            press(Qt::Key_Tab);
        }
        FAIL() << "Tab never reached " << name.toStdString() << ", stopped at "
               << (focused() ? focused()->objectName().toStdString() : std::string("nothing"));
    }

    // A registry judge found by typing, taken with Enter, given one position.
    void addJudge(const QString& query, const QString& position)
    {
        tabTo(u"judgePicker"_s);
        type(query);
        press(Qt::Key_Return); // the first entry: the registry's judge
        ASSERT_TRUE(QTest::qWaitFor([] { return focused() && focused()->objectName().startsWith(u"positionCheck_"_s); },
                                    2000))
            << "the positions dialog did not take the keyboard";
        tabTo(u"positionCheck_"_s + position);
        press(Qt::Key_Space);
        press(Qt::Key_Return); // "Сохранить"
    }
};

TEST_F(WizardKeyboardTest, DetailsCategoriesAndAFiveJudgePanelWithoutTheMouse)
{
    const QStringList surnames{u"Алексеева"_s, u"Борисов"_s, u"Васильев"_s, u"Григорьева"_s, u"Дмитриев"_s};
    for (int i = 0; i < surnames.size(); ++i) {
        Judge judge;
        judge.id = u"judge-%1"_s.arg(i);
        judge.lastName = surnames[i];
        judge.firstName = u"Мария"_s;
        judge.region = u"Республика Карелия"_s;
        saveRegistryJudge(registry->db(), judge, u"2026-05-01T09:00:00.000Z"_s);
    }
    createCompetition();
    host->add(new ui::NewCompetitionWizard(*ctx, *file, [] {}));
    ASSERT_TRUE(host->show());
    ASSERT_TRUE(QTest::qWaitFor([] { return focused() && focused()->objectName() == u"titleEdit"_s; }, 2000))
        << "the title does not have the keyboard on entry";

    // Step 1: the title, a level chosen with the arrows, the river.
    type(u"Кубок Онеги по рафтингу"_s);
    tabTo(u"levelCombo"_s);
    auto* level = find<QComboBox>(u"levelCombo"_s);
    const int before = level->currentIndex();
    press(Qt::Key_Up); // a new competition starts on the last level
    ASSERT_NE(level->currentIndex(), before);
    const QString chosenLevel = level->currentData().toString();
    tabTo(u"riverEdit"_s);
    type(u"Шуя"_s);
    tabTo(u"wizardNextButton"_s);
    press(Qt::Key_Space);

    // Step 2: two categories ticked with Space.
    tabTo(u"categoryCheck_R4_open_M"_s);
    press(Qt::Key_Space);
    tabTo(u"categoryCheck_R4_open_F"_s);
    press(Qt::Key_Space);
    tabTo(u"wizardNextButton"_s);
    press(Qt::Key_Space);

    // Step 3: five judges from the registry, each with a position.
    const std::pair<QString, QString> panel[] = {
        {u"Алексеева"_s, u"chief_judge"_s},   {u"Борисов"_s, u"chief_secretary"_s},
        {u"Васильев"_s, u"course_chief"_s},   {u"Григорьева"_s, u"timekeeper"_s},
        {u"Дмитриев"_s, u"secretary"_s},
    };
    for (const auto& [surname, position] : panel) {
        SCOPED_TRACE(surname.toStdString());
        addJudge(surname, position);
        ASSERT_FALSE(HasFatalFailure());
    }

    const CompetitionInfo info = readCompetition(db());
    EXPECT_EQ(info.title, u"Кубок Онеги по рафтингу"_s);
    EXPECT_EQ(info.status, chosenLevel);
    EXPECT_EQ(info.river, u"Шуя"_s);
    QStringList categories;
    for (const Category& category : listCategories(db()))
        categories << categoryLabel(category.key()) + u' ' + category.disciplines.join(u',');
    EXPECT_EQ(categories, (QStringList{u"R4 мужчины sprint,parallel,slalom,long,combined"_s,
                                       u"R4 женщины sprint,parallel,slalom,long,combined"_s}));
    QStringList held;
    for (const PanelEntry& entry : listPanel(db()))
        held << entry.judge.lastName + u':' + entry.positions.join(u',');
    EXPECT_EQ(held, (QStringList{u"Алексеева:chief_judge"_s, u"Борисов:chief_secretary"_s,
                                 u"Васильев:course_chief"_s, u"Григорьева:timekeeper"_s, u"Дмитриев:secretary"_s}));
}

} // namespace
} // namespace plyx::test
