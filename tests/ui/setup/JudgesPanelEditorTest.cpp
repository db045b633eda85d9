// The judges' panel as the secretary builds it: judges come from the
// registry or are typed in new, get their positions, are renamed and taken
// off again. Every scenario runs on a real competition file and ends by
// reading the file back.

#include "ui/screens/setup/JudgesPanelEditor.h"

#include "ui/SetupTestSupport.h"
#include "core/entities.h"
#include "core/text.h"
#include "data/Registry.h"
#include "ui/screens/setup/JudgeForm.h"
#include "ui/screens/setup/JudgePicker.h"
#include "ui/screens/setup/PositionsDialog.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

using test::SetupToast;

// Drives the panel editor through key presses and button clicks, then compares what the table
// shows with what the competition file holds. A test seeds the registry or the file first and
// builds the editor after that, so the editor opens on finished data. A judge travels from the
// picker, or from the new judge form behind its create entry, into the positions dialog, and joins
// the panel when that dialog saves. The table catches up through queued work, so tests run the
// queue before reading rows. Before the file is reopened for the final check the editor is
// deleted, because it was built on that file object.
struct PanelRow {
    QString name, category, region, district, positions;

    // Compares all five strings, so one EXPECT_EQ on a vector of rows checks the text of the five
    // data columns and the row order together.
    bool operator==(const PanelRow&) const = default;
    // GoogleTest finds this function by argument-dependent lookup and uses it in failure messages,
    // which then show the cells joined by " | " instead of raw bytes.
    friend void PrintTo(const PanelRow& r, std::ostream* os)
    {
        *os << (QStringList{r.name, r.category, r.region, r.district, r.positions}.join(u" | "_s)).toStdString();
    }
};

// The category default applies only when the argument is left out. Passing {} for it gives a judge
// with an empty category, which the row test uses to get the dash in that column.
Judge makeJudge(const QString& id, const QString& last, const QString& first, const QString& middle,
                const QString& region = {}, const QString& category = u"б/к"_s)
{
    Judge j;
    j.id = id;
    j.lastName = last;
    j.firstName = first;
    j.middleName = middle;
    j.region = region;
    j.judgeCategory = category;
    return j;
}

// The editor is not built in SetUp, because most scenarios have to put judges into the registry or
// the file beforehand. Tests call makeEditor themselves once the data is in place.
class JudgesPanelEditorTest : public test::SetupScreenFixture {
protected:
    void SetUp() override
    {
        SetupScreenFixture::SetUp();
        createCompetition();
    }

    void TearDown() override
    {
        // The editor works on the fixture's file and context, so it is deleted before the base
        // class gets to take its own state down.
        closeEditor();
        SetupScreenFixture::TearDown();
    }

    void makeEditor()
    {
        editor = host->add(new JudgesPanelEditor(*ctx, *file));
        // A failed ASSERT returns from this helper only, not from the calling test, which goes on
        // with its next line.
        ASSERT_TRUE(host->show());
    }

    // The editor goes before the file is reopened.
    void closeEditor()
    {
        // Deleting a null pointer does nothing, so TearDown can call this again after a test has
        // closed the editor itself. That holds only as long as the pointer is cleared right after
        // the delete.
        delete editor;
        editor = nullptr;
        // Widgets handed to deleteLater outlive the delete above until their events are processed,
        // so they are flushed here too.
        test::flushDeferredDeletes();
    }

    // Writes to the registry alone. The competition file gets its own copy of the judge only when
    // the judge is picked in the editor. The fixed time keeps the stored record the same from run
    // to run.
    void addToRegistry(const Judge& judge) { saveRegistryJudge(registry->db(), judge, instantText(fixedNow())); }

    // A judge already on the panel, written straight into the file.
    void seatJudge(const Judge& judge, const QStringList& positions)
    {
        // The judge's record goes in first, since the positions refer to it by id only.
        upsertJudge(db(), judge);
        setJudgePositions(db(), judge.id, positions);
    }

    void typeInPicker(const QString& text)
    {
        ASSERT_TRUE(test::focusByTab(editor->picker()));
        test::typeText(editor->picker(), text);
    }

    // Chooses the picker's create entry, the last one.
    void chooseCreateEntry()
    {
        ASSERT_TRUE(editor->picker()->isListShown());
        // A Return with no arrow key before it takes the first entry, as other tests here do, so a
        // single Up from that starting point has to wrap round to the last one.
        QTest::keyClick(editor->picker(), Qt::Key_Up);
        QTest::keyClick(editor->picker(), Qt::Key_Return);
    }

    PositionsDialog* positions() const { return editor->positionsDialog(); }

    QCheckBox* box(const QString& id) const
    {
        // Boxes are found by object name, "positionCheck_" plus the position id. Callers use the
        // pointer straight away, so a missing box is reported here with its id first.
        auto* found = positions()->findChild<QCheckBox*>(u"positionCheck_"_s + id);
        EXPECT_NE(found, nullptr) << id.toStdString();
        return found;
    }

    // In Qt, click() on a disabled button does nothing. Without a ticked box this call therefore
    // saves nothing and the dialog stays open.
    void savePositions() { positions()->findChild<QPushButton*>(u"positionsSaveButton"_s)->click(); }

    template <typename W = QPushButton>
    W* rowWidget(const QString& prefix, const QString& judgeId) const
    {
        // findChild matches the widget type as well as the name, so W has to be the widget's class
        // or a base of it. The name ends in the judge's id rather than a row number, which lets a
        // test find the same widget after rows have moved.
        auto* found = editor->findChild<W*>(prefix + judgeId);
        EXPECT_NE(found, nullptr) << (prefix + judgeId).toStdString();
        return found;
    }

    // Reads the table as a user sees it: the name comes from the link widget laid over column 0,
    // the other four cells from the model's display text.
    std::vector<PanelRow> shownRows() const
    {
        std::vector<PanelRow> rows;
        const QAbstractItemModel* model = editor->table()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString id = model->index(r, 0).data(Qt::UserRole).toString();
            auto* link = editor->table()->indexWidget(model->index(r, 0));
            // A row without its link yields the text "<no link>", so the comparison fails with a
            // readable row instead of crashing on a null pointer.
            rows.push_back({link ? static_cast<QAbstractButton*>(link)->text() : u"<no link>"_s,
                            model->index(r, 1).data().toString(), model->index(r, 2).data().toString(),
                            model->index(r, 3).data().toString(), model->index(r, 4).data().toString()});
            // The link's object name must carry the id of the row it sits in. This catches a
            // widget left behind on the wrong row after a move, even if two judges share a name.
            EXPECT_EQ(link ? link->objectName() : QString(), u"judgeNameLink_"_s + id);
        }
        return rows;
    }

    // (id, positions) of the panel as the file holds it.
    std::vector<std::pair<QString, QStringList>> panelInFile()
    {
        // The order is the one listPanel returns, and the tests compare it too, so a change in
        // panel sorting shows up here.
        std::vector<std::pair<QString, QStringList>> panel;
        for (const PanelEntry& e : listPanel(db()))
            panel.emplace_back(e.judge.id, e.positions);
        return panel;
    }

    QStringList competitionJudgeIds()
    {
        // Lists every judge that has a copy in the competition file, on the panel or not. The
        // cancel and remove tests rely on the difference between this list and panelInFile.
        QStringList ids;
        for (const Judge& j : listJudges(db()))
            ids.append(j.id);
        return ids;
    }

    // Null until makeEditor has run and again after closeEditor. The helpers that go through it
    // are usable only in between.
    JudgesPanelEditor* editor = nullptr;
};

using Panel = std::vector<std::pair<QString, QStringList>>;

TEST_F(JudgesPanelEditorTest, PickedRegistryJudgeGetsPositionsAndJoinsThePanel)
{
    addToRegistry(makeJudge(u"j-ivanov"_s, u"Иванов"_s, u"Иван"_s, u"Петрович"_s, u"Москва"_s, u"СС1К"_s));
    makeEditor();
    EXPECT_EQ(editor->picker()->placeholderText(), u"Добавить судью: начните вводить фамилию"_s);
    auto* empty = find<QLabel>(u"emptyPanelLabel"_s);
    EXPECT_EQ(empty->text(), u"Судьи ещё не добавлены."_s);
    EXPECT_EQ(empty->property("plyxRole").toString(), u"muted"_s);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(editor->table()->isVisible());

    // The query is in lower case while the stored surname starts with a capital, so the match has
    // to ignore case.
    typeInPicker(u"иван"_s);
    ASSERT_TRUE(editor->picker()->isListShown());
    SuggestionItem ivanov(u"Иванов Иван Петрович"_s, u"· СС1К · Москва"_s);
    ivanov.strong = true;
    EXPECT_EQ(editor->picker()->entries(),
              (QList<SuggestionItem>{ivanov, {u"+ Новый судья: «иван»"_s, {}, true}}));
    QTest::keyClick(editor->picker(), Qt::Key_Return);

    ASSERT_TRUE(positions()->isOpen());
    EXPECT_EQ(positions()->title(), u"Должности: Иванов Иван Петрович"_s);
    // With no box ticked there is nothing to save, so a judge cannot join the panel without a
    // position.
    EXPECT_FALSE(positions()->findChild<QPushButton*>(u"positionsSaveButton"_s)->isEnabled());
    box(u"deputy_chief_judge_org"_s)->click();
    box(u"gate_judge"_s)->click();
    savePositions();
    EXPECT_FALSE(positions()->isOpen());
    // The file is written during the save itself, but the table is refreshed by queued work.
    // Reading the rows before this call could still find the old table.
    test::runQueued();

    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(editor->table()->isVisible());
    // Several positions share one cell, joined by a comma and a space. The district is empty
    // because the registry record has none.
    EXPECT_EQ(shownRows(), (std::vector<PanelRow>{{u"Иванов Иван Петрович"_s, u"СС1К"_s, u"Москва"_s, {},
                                                   u"Зам. главного судьи по организационным вопросам, "
                                                   u"Судья на воротах (на буе)"_s}}));
    QStringList headers;
    for (int c = 0; c < editor->table()->model()->columnCount(); ++c)
        headers.append(editor->table()->model()->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(headers, (QStringList{u"ФИО"_s, u"Категория"_s, u"Субъект РФ"_s, u"Район, город"_s, u"Должности"_s,
                                    QString()}));
    EXPECT_TRUE(toasts.empty());

    closeEditor();
    reopen();
    EXPECT_EQ(panelInFile(), (Panel{{u"j-ivanov"_s, {u"deputy_chief_judge_org"_s, u"gate_judge"_s}}}));
    // The file must hold the judge's details and not just the id, so region and category are read
    // from the file's own copy.
    const std::vector<Judge> copies = listJudges(db());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].region, u"Москва"_s);
    EXPECT_EQ(copies[0].judgeCategory, u"СС1К"_s);
}

// Picking a judge and seating a judge are two separate writes. The pick already copies the judge
// into the competition file, so a cancelled dialog leaves that copy there while the panel stays
// empty.
TEST_F(JudgesPanelEditorTest, CancellingThePositionsLeavesThePickedJudgeOffThePanelButInTheFiles)
{
    addToRegistry(makeJudge(u"j-ivanov"_s, u"Иванов"_s, u"Иван"_s, u"Петрович"_s));
    makeEditor();
    typeInPicker(u"Иванов"_s);
    QTest::keyClick(editor->picker(), Qt::Key_Return);
    ASSERT_TRUE(positions()->isOpen());
    box(u"starter"_s)->click();
    positions()->findChild<QPushButton*>(u"positionsCancelButton"_s)->click();
    EXPECT_FALSE(positions()->isOpen());
    test::runQueued();
    EXPECT_TRUE(find<QLabel>(u"emptyPanelLabel"_s)->isVisible());

    closeEditor();
    reopen();
    EXPECT_TRUE(panelInFile().empty());
    EXPECT_EQ(competitionJudgeIds(), QStringList{u"j-ivanov"_s});
    EXPECT_TRUE(getRegistryJudge(registry->db(), u"j-ivanov"_s).has_value());
}

TEST_F(JudgesPanelEditorTest, CreateEntryOpensTheNewJudgeFormFromTheTypedWords)
{
    makeEditor();
    // The double space is deliberate. The create entry quotes the text exactly as typed, while
    // splitting it into names drops the extra space, as the later dialog title with single spaces
    // shows.
    typeInPicker(u"Петров  Иван Сергеевич"_s);
    ASSERT_EQ(editor->picker()->entries().size(), 1); // nobody in the registry yet
    EXPECT_EQ(editor->picker()->entries()[0].text, u"+ Новый судья: «Петров  Иван Сергеевич»"_s);
    QTest::keyClick(editor->picker(), Qt::Key_Return);

    JudgeForm* form = editor->picker()->newJudgeForm();
    ASSERT_TRUE(form->isOpen());
    EXPECT_EQ(form->title(), u"Новый судья"_s);
    const auto text = [form](const char* name) {
        return form->findChild<QLineEdit*>(QString::fromLatin1(name))->text();
    };
    EXPECT_EQ(text("lastNameEdit"), u"Петров"_s);
    EXPECT_EQ(text("firstNameEdit"), u"Иван"_s);
    EXPECT_EQ(text("middleNameEdit"), u"Сергеевич"_s);
    EXPECT_EQ(text("countryEdit"), u"Россия"_s);
    EXPECT_EQ(text("regionEdit"), QString());
    EXPECT_EQ(text("districtEdit"), QString());
    EXPECT_EQ(text("certificateEdit"), QString());
    EXPECT_EQ(form->findChild<QComboBox*>(u"judgeCategoryCombo"_s)->currentText(), u"б/к"_s);
    // The new judge has an id before the form is saved. The test keeps it to check that the file
    // and the registry end up with the same record under that id.
    const QString newId = form->judge().id;
    EXPECT_EQ(newId.size(), 36) << newId.toStdString();

    form->findChild<QLineEdit*>(u"regionEdit"_s)->setText(u"Тверская область"_s);
    form->findChild<QPushButton*>(u"judgeFormSaveButton"_s)->click();
    EXPECT_FALSE(form->isOpen());
    ASSERT_TRUE(positions()->isOpen());
    EXPECT_EQ(positions()->title(), u"Должности: Петров Иван Сергеевич"_s);
    box(u"chief_secretary"_s)->click();
    savePositions();
    test::runQueued();
    EXPECT_EQ(shownRows(), (std::vector<PanelRow>{{u"Петров Иван Сергеевич"_s, u"б/к"_s, u"Тверская область"_s, {},
                                                   u"Главный секретарь"_s}}));

    closeEditor();
    reopen();
    EXPECT_EQ(panelInFile(), (Panel{{newId, {u"chief_secretary"_s}}}));
    // Saving the form also adds the judge to the registry, so the next competition can pick this
    // person instead of typing the name again.
    const std::optional<Judge> inRegistry = getRegistryJudge(registry->db(), newId);
    ASSERT_TRUE(inRegistry.has_value());
    EXPECT_EQ(fullName(*inRegistry), u"Петров Иван Сергеевич"_s);
}

TEST_F(JudgesPanelEditorTest, ANewJudgeWithARegistryNamesakeIsAskedAbout)
{
    struct Case {
        QString answer;
        bool usesExisting;
    };
    // "Отмена" turns down the existing record, not the whole save: the new judge keeps the
    // generated id and still goes on to the positions. That case comes last because a new judge
    // saved through the form enters the registry under an id that the cleanup below does not know,
    // and a following round would then find more than two entries.
    const Case cases[] = {{u"Использовать"_s, true}, {u"Отмена"_s, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        // Each case on a fresh competition and registry record.
        closeEditor();
        // The order matters: the editor is gone before its file is closed, and the file is closed
        // before a new competition takes its place.
        file->close();
        createCompetition();
        deleteRegistryJudge(registry->db(), u"j-petrov"_s);
        addToRegistry(makeJudge(u"j-petrov"_s, u"Петров"_s, u"Иван"_s, u"Сергеевич"_s, u"Тверская область"_s,
                                u"СС3К"_s));
        makeEditor();

        typeInPicker(u"Петров Иван Сергеевич"_s);
        ASSERT_EQ(editor->picker()->entries().size(), 2); // the namesake and the create entry
        chooseCreateEntry();
        JudgeForm* form = editor->picker()->newJudgeForm();
        ASSERT_TRUE(form->isOpen());
        const QString newId = form->judge().id;

        // The recorded questions pile up over both rounds, so the check is for one more than
        // before and not for a total of one.
        const std::size_t asked = dialogs.messageQuestions().size();
        // The question is asked and answered inside the click below, so the answer has to be
        // waiting beforehand.
        dialogs.queueMessageAnswer(c.answer);
        form->findChild<QPushButton*>(u"judgeFormSaveButton"_s)->click();
        ASSERT_EQ(dialogs.messageQuestions().size(), asked + 1);
        const auto& question = dialogs.messageQuestions().back();
        EXPECT_EQ(question.message, u"Похоже, этот судья уже есть в справочнике:\nПетров Иван Сергеевич, "
                                    u"Тверская область\n\nИспользовать существующую запись?"_s);
        EXPECT_EQ(question.title, u"Плайксора"_s);
        EXPECT_FALSE(form->isOpen());

        ASSERT_TRUE(positions()->isOpen());
        box(u"secretary"_s)->click();
        savePositions();
        const QString expectedId = c.usesExisting ? u"j-petrov"_s : newId;
        // Read before the queue runs, which shows that the save reaches the file during the click
        // and does not depend on the table refresh.
        EXPECT_EQ(panelInFile(), (Panel{{expectedId, {u"secretary"_s}}}));
        EXPECT_EQ(competitionJudgeIds(), QStringList{expectedId});
        test::runQueued();
        ASSERT_EQ(shownRows().size(), 1u);
        // The existing record brings its category along.
        EXPECT_EQ(shownRows()[0].category, c.usesExisting ? u"СС3К"_s : u"б/к"_s);
    }
}

TEST_F(JudgesPanelEditorTest, ChiefJudgeOfAnotherJudgeIsTakenForEveryoneElse)
{
    // The same box is checked through three ways of opening the dialog. The chief judge's own
    // dialog must leave it usable, while a judge already seated and one just picked from the
    // registry must both find it taken.
    seatJudge(makeJudge(u"j-chief"_s, u"Алексеев"_s, u"Андрей"_s, u"Андреевич"_s), {u"chief_judge"_s});
    seatJudge(makeJudge(u"j-sec"_s, u"Борисова"_s, u"Бэла"_s, {}), {u"secretary"_s});
    addToRegistry(makeJudge(u"j-new"_s, u"Волков"_s, u"Виктор"_s, {}));
    makeEditor();

    struct Case {
        const char* who;
        std::function<void()> openDialog;
        bool taken;
    };
    const Case cases[] = {
        {"the holder", [&] { rowWidget(u"judgePositionsButton_"_s, u"j-chief"_s)->click(); }, false},
        {"another panel judge", [&] { rowWidget(u"judgePositionsButton_"_s, u"j-sec"_s)->click(); }, true},
        {"a newcomer",
         [&] {
             typeInPicker(u"Волков"_s);
             QTest::keyClick(editor->picker(), Qt::Key_Return);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        c.openDialog();
        ASSERT_TRUE(positions()->isOpen());
        QCheckBox* chief = box(u"chief_judge"_s);
        EXPECT_EQ(chief->isEnabled(), !c.taken);
        EXPECT_EQ(chief->text(), c.taken ? u"Главный судья — уже назначен(а)"_s : u"Главный судья"_s);
        // A free box has no role set. Reading a missing property gives an invalid QVariant, whose
        // text is empty, so it equals the empty QString here.
        EXPECT_EQ(chief->property("plyxRole").toString(), c.taken ? u"success"_s : QString());
        // Cancelling keeps the panel as it was, so each round starts with the same chief judge.
        positions()->findChild<QPushButton*>(u"positionsCancelButton"_s)->click();
        ASSERT_FALSE(positions()->isOpen());
        // The boxes of the closed dialog may still await deletion. Flushing them keeps the next
        // lookup by name from finding an old box.
        test::flushDeferredDeletes();
    }
}

TEST_F(JudgesPanelEditorTest, ThePanelCheckRefusesASaveOnAPanelThatBreaksTheRules)
{
    // Two chief secretaries, as an older file or another program may leave it.
    seatJudge(makeJudge(u"j-b"_s, u"Борисов"_s, u"Борис"_s, u"Борисович"_s), {u"chief_secretary"_s});
    seatJudge(makeJudge(u"j-a"_s, u"Алексеев"_s, u"Андрей"_s, u"Андреевич"_s), {u"chief_secretary"_s});
    addToRegistry(makeJudge(u"j-c"_s, u"Волков"_s, u"Виктор"_s, {}));
    makeEditor();

    typeInPicker(u"Волков"_s);
    QTest::keyClick(editor->picker(), Qt::Key_Return);
    ASSERT_TRUE(positions()->isOpen());
    // This choice breaks no rule by itself. The refusal comes from checking the panel as a whole,
    // where two other judges hold the same leading position.
    box(u"secretary"_s)->click();
    savePositions();

    EXPECT_EQ(errorToasts(),
              (std::vector<SetupToast>{{u"«Главный секретарь» назначен нескольким судьям: Алексеев Андрей Андреевич, "
                                        u"Борисов Борис Борисович"_s,
                                        ToastKind::Error}}));
    // After a refusal the dialog stays open with its ticks, so the secretary loses no work. The
    // two rows below show that the newcomer was not seated.
    EXPECT_TRUE(positions()->isOpen());
    EXPECT_TRUE(box(u"secretary"_s)->isChecked());
    test::runQueued();
    EXPECT_EQ(shownRows().size(), 2u);

    closeEditor();
    reopen();
    EXPECT_EQ(panelInFile(), (Panel{{u"j-a"_s, {u"chief_secretary"_s}}, {u"j-b"_s, {u"chief_secretary"_s}}}));
}

TEST_F(JudgesPanelEditorTest, RemoveAsksAndTakesTheJudgeOffKeepingTheCopy)
{
    struct Case {
        QString answer;
        Panel expected;
    };
    // Both rounds use the same editor and panel. The refusal has to come first, since it leaves
    // j-a in place for the round that really removes it.
    const Case cases[] = {
        {u"Отмена"_s, {{u"j-a"_s, {u"chief_judge"_s}}, {u"j-b"_s, {u"secretary"_s}}}},
        {u"Убрать"_s, {{u"j-b"_s, {u"secretary"_s}}}},
    };
    seatJudge(makeJudge(u"j-a"_s, u"Алексеев"_s, u"Андрей"_s, u"Андреевич"_s), {u"chief_judge"_s});
    seatJudge(makeJudge(u"j-b"_s, u"Борисова"_s, u"Бэла"_s, {}), {u"secretary"_s});
    makeEditor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        QPushButton* remove = rowWidget(u"judgeRemoveButton_"_s, u"j-a"_s);
        ASSERT_TRUE(test::focusByTab(remove));
        dialogs.queueMessageAnswer(c.answer);
        // Space presses the focused button, so this covers removal by keyboard as well as the
        // question itself.
        QTest::keyClick(remove, Qt::Key_Space);
        EXPECT_EQ(dialogs.messageQuestions().back().message, u"Убрать Алексеев Андрей Андреевич из судейской коллегии?"_s);
        test::runQueued();
        EXPECT_EQ(panelInFile(), c.expected);
        EXPECT_EQ(static_cast<std::size_t>(editor->table()->model()->rowCount()), c.expected.size());
    }
    // The keyboard stays on "Убрать", now of the judge that took the row.
    EXPECT_EQ(QApplication::focusWidget(), rowWidget(u"judgeRemoveButton_"_s, u"j-b"_s));

    closeEditor();
    reopen();
    EXPECT_EQ(panelInFile(), (Panel{{u"j-b"_s, {u"secretary"_s}}}));
    // Only the seat is gone: j-a is off the panel but still has a copy in the competition file.
    EXPECT_EQ(competitionJudgeIds(), (QStringList{u"j-a"_s, u"j-b"_s}));
}

TEST_F(JudgesPanelEditorTest, RenamingThroughTheLinkUpdatesTheCopyAndTheRegistry)
{
    addToRegistry(makeJudge(u"j-ivanov"_s, u"Иванов"_s, u"Иван"_s, u"Петрович"_s, u"Москва"_s));
    makeEditor();
    typeInPicker(u"Иванов"_s);
    QTest::keyClick(editor->picker(), Qt::Key_Return);
    box(u"starter"_s)->click();
    savePositions();
    test::runQueued();

    QPushButton* link = rowWidget(u"judgeNameLink_"_s, u"j-ivanov"_s);
    EXPECT_EQ(link->text(), u"Иванов Иван Петрович"_s);
    link->click();
    JudgeForm* form = editor->editForm();
    ASSERT_TRUE(form->isOpen());
    EXPECT_EQ(form->title(), u"Изменить данные"_s);
    auto* lastName = form->findChild<QLineEdit*>(u"lastNameEdit"_s);
    EXPECT_EQ(lastName->text(), u"Иванов"_s);
    // Focus reaches the field through window events after the form opens, so the test waits up to
    // a second before typing into it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastName->hasFocus(); }, 1000));
    // With the old surname selected, typing replaces it. Otherwise the new letters would be added
    // to "Иванов".
    lastName->selectAll();
    test::typeText(lastName, u"Иваненко"_s);
    // The spaces around the value are deliberate: the table and the file must both show
    // "Зеленоград" without them.
    form->findChild<QLineEdit*>(u"districtEdit"_s)->setText(u"  Зеленоград "_s);
    form->findChild<QPushButton*>(u"judgeFormSaveButton"_s)->click();
    EXPECT_FALSE(form->isOpen());
    test::runQueued();

    // Same row, same link, new text.
    EXPECT_EQ(rowWidget(u"judgeNameLink_"_s, u"j-ivanov"_s), link);
    EXPECT_EQ(shownRows(), (std::vector<PanelRow>{{u"Иваненко Иван Петрович"_s, u"б/к"_s, u"Москва"_s,
                                                   u"Зеленоград"_s, u"Стартер"_s}}));

    closeEditor();
    reopen();
    const std::vector<Judge> copies = listJudges(db());
    // One copy means the rename updated the record under the same id and did not add a second
    // judge.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].lastName, u"Иваненко"_s);
    EXPECT_EQ(copies[0].district, u"Зеленоград"_s);
    const std::optional<Judge> inRegistry = getRegistryJudge(registry->db(), u"j-ivanov"_s);
    ASSERT_TRUE(inRegistry.has_value());
    EXPECT_EQ(inRegistry->lastName, u"Иваненко"_s);
    EXPECT_EQ(panelInFile(), (Panel{{u"j-ivanov"_s, {u"starter"_s}}}));
}

TEST_F(JudgesPanelEditorTest, RowsFollowTheFileInPlaceKeyedByJudge)
{
    seatJudge(makeJudge(u"j-a"_s, u"Алексеев"_s, u"Андрей"_s, {}), {u"starter"_s});
    // The last {} overrides the default category with an empty one, and the table shows a dash for
    // it.
    seatJudge(makeJudge(u"j-b"_s, u"Борисова"_s, u"Бэла"_s, {}, {}, {}), {u"secretary"_s});
    makeEditor();
    // Checks the model's signals and indexes on every change and aborts the run on a violation, so
    // a wrong row move or insert cannot pass unnoticed.
    QAbstractItemModelTester tester(editor->table()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A model reset would make the view drop its row widgets and the selection, so the refresh has
    // to work with moves, inserts and data changes instead.
    QSignalSpy resets(editor->table()->model(), &QAbstractItemModel::modelReset);
    EXPECT_EQ(shownRows(), (std::vector<PanelRow>{{u"Алексеев Андрей"_s, u"б/к"_s, {}, {}, u"Стартер"_s},
                                                  {u"Борисова Бэла"_s, u"—"_s, {}, {}, u"Секретарь"_s}}));
    QPushButton* linkA = rowWidget(u"judgeNameLink_"_s, u"j-a"_s);
    QPushButton* removeB = rowWidget(u"judgeRemoveButton_"_s, u"j-b"_s);
    // The selection must follow the judge and not the row number: Алексеев starts in row 0 and is
    // expected in row 2 after the update.
    editor->table()->selectRow(0); // Алексеев

    // Another window of the program, so to speak, promotes Борисова and adds Гусев.
    setJudgePositions(db(), u"j-b"_s, {u"chief_judge"_s});
    // These writes go past the editor, which has to notice the change in the file by itself once
    // the queue runs. Борисова moves from row 1 to 0 as chief judge, Гусев enters at row 1, and
    // Алексеев drops from row 0 to 2.
    seatJudge(makeJudge(u"j-c"_s, u"Гусев"_s, u"Глеб"_s, {}), {u"gate_judge"_s});
    test::runQueued();

    EXPECT_EQ(shownRows(), (std::vector<PanelRow>{{u"Борисова Бэла"_s, u"—"_s, {}, {}, u"Главный судья"_s},
                                                  {u"Гусев Глеб"_s, u"б/к"_s, {}, {}, u"Судья на воротах (на буе)"_s},
                                                  {u"Алексеев Андрей"_s, u"б/к"_s, {}, {}, u"Стартер"_s}}));
    EXPECT_EQ(rowWidget(u"judgeNameLink_"_s, u"j-a"_s), linkA);
    EXPECT_EQ(rowWidget(u"judgeRemoveButton_"_s, u"j-b"_s), removeB);
    EXPECT_EQ(resets.count(), 0);
    const QModelIndexList selected = editor->table()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].data(Qt::UserRole).toString(), u"j-a"_s);
    // Each row's widgets sit in that row.
    for (const QString& id : {u"j-a"_s, u"j-b"_s, u"j-c"_s}) {
        QPushButton* link = rowWidget(u"judgeNameLink_"_s, id);
        // Row widgets are children of the table's viewport, so their geometry is already in the
        // coordinates indexAt expects. The hit cell is then taken back to column 0, where the id
        // is stored.
        const QModelIndex at = editor->table()->indexAt(link->geometry().center());
        EXPECT_EQ(at.siblingAtColumn(0).data(Qt::UserRole).toString(), id);
    }
}

TEST_F(JudgesPanelEditorTest, ALongNameIsCutWithTheWholeNameAsTooltip)
{
    const Judge longName = makeJudge(u"j-long"_s, u"Константинопольская-Малиновская"_s, u"Александра"_s,
                                     u"Вячеславовна"_s, u"Ханты-Мансийский автономный округ — Югра"_s);
    seatJudge(longName, {u"deputy_chief_judge_org"_s, u"gate_senior"_s, u"course_controller"_s});
    host->get()->resize(900, 600);
    makeEditor();
    QPushButton* link = rowWidget(u"judgeNameLink_"_s, u"j-long"_s);
    // Makes sure the name really is too wide for the link at this window size. Otherwise the
    // tooltip check would say nothing about a shortened name.
    ASSERT_LT(link->width(), link->fontMetrics().horizontalAdvance(fullName(longName)));
    EXPECT_EQ(link->toolTip(), fullName(longName));
    const QModelIndex region = editor->table()->model()->index(0, JudgesPanelEditor::RegionColumn);
    EXPECT_EQ(region.data(Qt::ToolTipRole).toString(), u"Ханты-Мансийский автономный округ — Югра"_s);
    // Nothing spills out of the window.
    EXPECT_LE(editor->table()->horizontalHeader()->length(), editor->table()->viewport()->width());
}

TEST_F(JudgesPanelEditorTest, KeyboardOnlyFromPickerToSavedPosition)
{
    addToRegistry(makeJudge(u"j-ivanov"_s, u"Иванов"_s, u"Иван"_s, u"Петрович"_s));
    addToRegistry(makeJudge(u"j-ivanenko"_s, u"Иваненко"_s, u"Олег"_s, {}));
    makeEditor();
    // Sends the key to whatever has the focus at that moment instead of to a named widget, so
    // focus landing in the wrong place makes the test fail.
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };

    typeInPicker(u"Иван"_s);
    ASSERT_EQ(editor->picker()->entries().size(), 3); // Иваненко, Иванов, create
    // Иваненко is listed first and preselected, so one Down reaches Иванов. The dialog title below
    // confirms which judge was taken.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_TRUE(positions()->isOpen());
    EXPECT_EQ(positions()->title(), u"Должности: Иванов Иван Петрович"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box(u"chief_judge"_s)->hasFocus(); }, 1000));
    press(Qt::Key_Space);
    EXPECT_TRUE(box(u"chief_judge"_s)->isChecked());
    // Enter saves while the focus is still on a box, so there is no need to tab all the way to the
    // Save button.
    press(Qt::Key_Return);
    EXPECT_FALSE(positions()->isOpen());
    test::runQueued();
    EXPECT_EQ(panelInFile(), (Panel{{u"j-ivanov"_s, {u"chief_judge"_s}}}));

    // Tab runs from the picker through the row's link and buttons.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->picker()->hasFocus(); }, 1000));
    QStringList chain;
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Tab);
        chain.append(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(chain, (QStringList{u"judgeNameLink_j-ivanov"_s, u"judgePositionsButton_j-ivanov"_s,
                                  u"judgeRemoveButton_j-ivanov"_s}));
    // Enter on the link opens the form.
    press(Qt::Key_Backtab);
    // The focus is on the remove button after the loop, so two steps back pass the positions
    // button and land on the link.
    press(Qt::Key_Backtab);
    press(Qt::Key_Return);
    EXPECT_TRUE(editor->editForm()->isOpen());
}

TEST(JudgePickerTextTest, EntriesAndQuestionsReadAsWritten)
{
    struct EntryCase {
        QString category, region, detail;
    };
    // Each part that is present brings its own "· " in front, so a missing category or region
    // leaves no stray separator, and with both missing the detail is empty.
    const EntryCase entries[] = {
        {u"СС1К"_s, u"Москва"_s, u"· СС1К · Москва"_s},
        {u"СС1К"_s, {}, u"· СС1К"_s},
        {{}, u"Москва"_s, u"· Москва"_s},
        {{}, {}, {}},
    };
    for (const EntryCase& c : entries) {
        Judge j = makeJudge(u"x"_s, u"Орлова"_s, u"Ольга"_s, {}, c.region, c.category);
        SuggestionItem expected(u"Орлова Ольга"_s, c.detail);
        expected.strong = true;
        EXPECT_EQ(JudgePicker::entryFor(j), expected);
    }

    // Without a region the line ends after the name. With one, as in the namesake test, a comma
    // and the region follow.
    EXPECT_EQ(JudgePicker::duplicateQuestion(makeJudge(u"x"_s, u"Орлова"_s, u"Ольга"_s, u"Игоревна"_s)),
              u"Похоже, этот судья уже есть в справочнике:\nОрлова Ольга Игоревна\n\nИспользовать существующую запись?"_s);

    struct SplitCase {
        QString typed, last, first, middle;
    };
    // The first word becomes the last name, the second the first name, and whatever remains the
    // middle name. "Ибн Сина Абу Али" thus gives "Ибн", "Сина" and "Абу Али", and extra spaces are
    // dropped.
    const SplitCase splits[] = {
        {u"Петров"_s, u"Петров"_s, {}, {}},
        {u" Петров   Иван "_s, u"Петров"_s, u"Иван"_s, {}},
        {u"Петров Иван Сергеевич"_s, u"Петров"_s, u"Иван"_s, u"Сергеевич"_s},
        {u"Ибн Сина Абу Али"_s, u"Ибн"_s, u"Сина"_s, u"Абу Али"_s},
    };
    for (const SplitCase& c : splits) {
        const Judge j = JudgePicker::judgeFromText(c.typed, u"id-1"_s);
        EXPECT_EQ(j.id, u"id-1"_s);
        EXPECT_EQ(j.lastName, c.last) << c.typed.toStdString();
        EXPECT_EQ(j.firstName, c.first) << c.typed.toStdString();
        EXPECT_EQ(j.middleName, c.middle) << c.typed.toStdString();
        EXPECT_EQ(j.country, u"Россия"_s);
        EXPECT_EQ(j.judgeCategory, u"б/к"_s);
        EXPECT_TRUE(j.region.isEmpty() && j.district.isEmpty() && j.certificate.isEmpty());
    }
}

} // namespace
} // namespace plyx::ui

