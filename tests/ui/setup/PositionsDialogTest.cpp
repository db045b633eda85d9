// The positions dialog on its own: which boxes a secretary may tick, given
// what is ticked already and which leading positions other judges hold.

#include "ui/screens/setup/PositionsDialog.h"

#include "ui/UiTestSupport.h"

#include <QLabel>

#include <set>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

using test::HostWindow;

// Opens the dialog for one fixed judge with chosen positions already held or taken, then checks
// the boxes, the Save button and the callbacks. The dialog does not close itself: Cancel, Escape
// and an accepted save call the close callback, and the fixture closes the dialog there, as the
// panel editor would. The save callback's return value decides whether that close follows. Keys go
// to the focused widget, so open() waits until activation and focus have arrived. The id lists
// here fix the order expected for tabbing and for saved positions.
const QStringList kBoardOrder{u"chief_judge"_s,    u"chief_secretary"_s,        u"deputy_chief_judge_org"_s,
                              u"deputy_chief_judge_judging"_s, u"deputy_chief_secretary"_s, u"course_chief"_s,
                              u"rescue_chief"_s};
const QStringList kStaffOrder{
    u"tech_delegate"_s,  u"gate_senior"_s,        u"start_senior"_s,  u"finish_senior"_s, u"info_senior"_s,
    u"tech_commission"_s, u"course_setter"_s,     u"gate_judge"_s,    u"starter"_s,       u"starter_assistant"_s,
    u"finish_judge"_s,   u"timekeeper"_s,         u"prestart_controller"_s, u"informer"_s, u"secretary"_s,
    u"course_controller"_s, u"rescuer"_s,         u"dispatcher"_s,    u"console_judge"_s};
// These five cannot be combined with another position, so ticking an ordinary one disables exactly
// this set. The deputy for organisation is a leading position but may be combined, and so is
// missing here.
const std::set<QString> kExclusive{u"tech_delegate"_s, u"chief_judge"_s, u"chief_secretary"_s,
                                   u"deputy_chief_judge_judging"_s, u"deputy_chief_secretary"_s};

Judge judge(const QString& id, const QString& last, const QString& first)
{
    Judge j;
    j.id = id;
    j.lastName = last;
    j.firstName = first;
    return j;
}

class PositionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.show());
        dialog = new PositionsDialog(host.get());
        dialog->setOnClose([this] {
            ++closeRequests;
            dialog->setOpen(false);
            // Activation goes back to the host window, which open() waits for before it shows the
            // dialog again.
            host.get()->activateWindow();
        });
        dialog->setOnSave([this](const QStringList& positions) {
            saved.append(positions);
            // The flag is read when the save happens, so a test can switch between refusing and
            // accepting while the dialog is open.
            return acceptSave;
        });
    }

    void TearDown() override
    {
        // The host window is a member and outlives this function, so the dialog is deleted while
        // its parent still exists.
        delete dialog;
        test::flushDeferredDeletes();
    }

    void open(const QStringList& held, const PositionsDialog::TakenPositions& taken = {})
    {
        test::flushDeferredDeletes(); // the boxes of an earlier opening
        // A closing hands activation back to the host window (the caller
        // does, as the panel editor does); it must have arrived before the
        // dialog asks for it again.
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == host.get(); }, 1000));
        dialog->openFor(judge(u"j-1"_s, u"Соколова"_s, u"Анна"_s), held, taken);
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == dialog; }, 1000));
        // An active window may still have no focused child. Tests send keys to
        // QApplication::focusWidget(), so the focus has to be inside the dialog before open()
        // returns.
        ASSERT_TRUE(QTest::qWaitFor([this] { return dialog->isAncestorOf(QApplication::focusWidget()); }, 1000));
    }

    QCheckBox* box(const QString& id) const
    {
        auto* found = dialog->findChild<QCheckBox*>(u"positionCheck_"_s + id);
        EXPECT_NE(found, nullptr) << id.toStdString();
        return found;
    }

    QPushButton* saveButton() const { return dialog->findChild<QPushButton*>(u"positionsSaveButton"_s); }

    std::set<QString> disabledIds() const
    {
        std::set<QString> disabled;
        // Goes through all 26 known ids, 7 on the board and 19 others. A box that is missing
        // altogether is reported by box().
        for (const QString& id : kBoardOrder + kStaffOrder) {
            if (!box(id)->isEnabled())
                disabled.insert(id);
        }
        return disabled;
    }

    HostWindow host{QSize(1200, 800)};
    PositionsDialog* dialog = nullptr;
    QList<QStringList> saved;
    bool acceptSave = true;
    int closeRequests = 0;
};

TEST_F(PositionsDialogTest, ShowsTheNoteAndBothGroupsInTableOrder)
{
    open({});
    EXPECT_EQ(dialog->title(), u"Должности: Соколова Анна"_s);
    auto* intro = dialog->findChild<QLabel*>(u"positionsIntroLabel"_s);
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->text(),
              u"Должности можно совмещать, кроме технического делегата, главного судьи, главного секретаря, "
              u"заместителя главного судьи по судейству и заместителя главного секретаря (правила, раздел III, "
              u"п. 6.1). Руководящие должности занимает один судья."_s);
    EXPECT_EQ(intro->property("plyxRole").toString(), u"muted"_s);
    EXPECT_EQ(dialog->findChild<QLabel*>(u"boardGroupLabel"_s)->text(), u"Главная судейская коллегия"_s);
    EXPECT_EQ(dialog->findChild<QLabel*>(u"staffGroupLabel"_s)->text(), u"Судьи и официальные лица"_s);
    EXPECT_EQ(box(u"chief_judge"_s)->text(), u"Главный судья"_s);
    EXPECT_EQ(box(u"gate_senior"_s)->text(), u"Старший судья на связке ворот (на буе)"_s);

    // Tab walks the board first, then the others, each in table order.
    QStringList tabOrder;
    QWidget* first = box(u"chief_judge"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }, 1000)); // the first box has the keyboard
    for (int i = 0; i < kBoardOrder.size() + kStaffOrder.size(); ++i) {
        // The name is recorded before Tab is pressed, so 26 rounds cover the 26 boxes and stop
        // before the buttons that follow.
        tabOrder.append(QApplication::focusWidget()->objectName().remove(u"positionCheck_"_s));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(tabOrder, kBoardOrder + kStaffOrder);
}

TEST_F(PositionsDialogTest, TicksDisableWhatCannotBeCombined)
{
    // The technical delegate combines with nothing, so a tick there disables the 25 remaining
    // boxes, while the ticked one stays enabled and can be cleared again.
    const std::set<QString> everyOtherThan = [] {
        std::set<QString> all(kBoardOrder.begin(), kBoardOrder.end());
        all.insert(kStaffOrder.begin(), kStaffOrder.end());
        all.erase(u"tech_delegate"_s);
        return all;
    }();
    struct Case {
        const char* what;
        QStringList ticked;
        std::set<QString> disabled;
    };
    const Case cases[] = {
        {"nothing ticked", {}, {}},
        {"technical delegate", {u"tech_delegate"_s}, everyOtherThan},
        {"secretary", {u"secretary"_s}, kExclusive},
        {"a single position that combines", {u"deputy_chief_judge_org"_s}, kExclusive},
        {"two ordinary positions", {u"starter"_s, u"rescuer"_s}, kExclusive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open({});
        for (const QString& id : c.ticked)
            box(id)->click();
        // A ticked ordinary box leaves the other ordinary ones free: with starter and rescuer
        // ticked, only the five exclusive positions are disabled.
        EXPECT_EQ(disabledIds(), c.disabled);
        EXPECT_EQ(saveButton()->isEnabled(), !c.ticked.isEmpty());
        EXPECT_EQ(dialog->chosen(), c.ticked);
        // Each round ends with the dialog closed and the host active again, the state in which
        // open() expects to start.
        dialog->setOpen(false);
        host.get()->activateWindow();
    }
}

TEST_F(PositionsDialogTest, ClearingEveryBoxDisablesSaveAndFreesTheOthers)
{
    open({u"chief_judge"_s});
    EXPECT_TRUE(box(u"chief_judge"_s)->isChecked());
    EXPECT_TRUE(saveButton()->isEnabled());
    // 26 boxes in all, minus the chief judge's own, which has to stay enabled so that the tick can
    // be taken back.
    EXPECT_EQ(disabledIds().size(), 25u);

    box(u"chief_judge"_s)->click();
    EXPECT_FALSE(saveButton()->isEnabled());
    EXPECT_TRUE(disabledIds().empty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // Enter does nothing while disabled
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(dialog->isOpen());
}

TEST_F(PositionsDialogTest, APositionHeldByAnotherJudgeIsTakenForThisOne)
{
    // Maps a position to the id of the judge who holds it. The dialog is opened for j-1, so the
    // chief judge's box belongs to someone else while the course chief's entry names this very
    // judge.
    const PositionsDialog::TakenPositions taken{{u"chief_judge"_s, u"j-2"_s}, {u"course_chief"_s, u"j-1"_s}};
    open({u"course_chief"_s}, taken);
    QCheckBox* chief = box(u"chief_judge"_s);
    EXPECT_FALSE(chief->isEnabled());
    EXPECT_EQ(chief->text(), u"Главный судья — уже назначен(а)"_s);
    EXPECT_EQ(chief->property("plyxRole").toString(), u"success"_s);
    // Held by this very judge: an ordinary ticked box.
    QCheckBox* course = box(u"course_chief"_s);
    EXPECT_TRUE(course->isEnabled());
    EXPECT_TRUE(course->isChecked());
    EXPECT_EQ(course->text(), u"Начальник дистанции"_s);
    // Stricter than comparing with an empty text: the role must not have been set on the box at
    // all.
    EXPECT_FALSE(course->property("plyxRole").isValid());
}

TEST_F(PositionsDialogTest, ATakenPositionTheJudgeStillHoldsCanBeReleased)
{
    // Two holders of one leading position: the panel is already wrong, and
    // the box must stay clickable so the secretary can put it right.
    open({u"chief_secretary"_s}, {{u"chief_secretary"_s, u"j-2"_s}});
    QCheckBox* secretary = box(u"chief_secretary"_s);
    EXPECT_TRUE(secretary->isChecked());
    EXPECT_TRUE(secretary->isEnabled());
    // Giving the position up works in one direction only. Once unticked, the box counts as taken
    // by j-2 and is disabled, so the conflict cannot be brought back from here.
    secretary->click();
    EXPECT_FALSE(secretary->isChecked());
    EXPECT_FALSE(secretary->isEnabled());
    EXPECT_TRUE(dialog->chosen().isEmpty());
}

TEST_F(PositionsDialogTest, SaveHandsOverTheTicksInTableOrderAndClosesOnlyWhenAllowed)
{
    open({u"secretary"_s});
    // The ticks are made as secretary, gate judge, course chief, but they are handed over as
    // course chief, gate judge, secretary. The result follows the table and not the order of
    // clicks.
    box(u"gate_judge"_s)->click();
    box(u"course_chief"_s)->click();

    acceptSave = false;
    saveButton()->click();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0], (QStringList{u"course_chief"_s, u"gate_judge"_s, u"secretary"_s}));
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_TRUE(box(u"gate_judge"_s)->isChecked());

    // A refused save must not even ask for a close, otherwise the caller would shut the dialog and
    // the ticks would be lost.
    EXPECT_EQ(closeRequests, 0);

    acceptSave = true;
    // Enter takes the same path as the button: the save callback runs a second time and, now
    // accepted, is followed by a single close request.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(saved.size(), 2);
    EXPECT_EQ(closeRequests, 1); // the caller closes
    EXPECT_FALSE(dialog->isOpen());
}

TEST_F(PositionsDialogTest, CancelAndEscapeAskTheCallerToClose)
{
    open({u"starter"_s});
    dialog->findChild<QPushButton*>(u"positionsCancelButton"_s)->click();
    EXPECT_EQ(closeRequests, 1);
    EXPECT_FALSE(dialog->isOpen());

    open({u"starter"_s});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(closeRequests, 2);
    EXPECT_FALSE(dialog->isOpen());
    // Neither way out may hand over the ticks, even though a held position was ticked and Save was
    // available.
    EXPECT_TRUE(saved.isEmpty());
}

TEST(PositionsTakenMapTest, SinglePositionsMapToTheirLastHolder)
{
    // Two judges hold the chief secretary's post, and the later entry overwrites the earlier, so
    // the map names b. Starter and gate judge may have many holders and are left out, which leaves
    // two entries from the three judges.
    std::vector<PanelEntry> panel{
        {judge(u"a"_s, u"А"_s, u"А"_s), {u"chief_secretary"_s}, {}},
        {judge(u"b"_s, u"Б"_s, u"Б"_s), {u"chief_secretary"_s, u"starter"_s}, {}},
        {judge(u"c"_s, u"В"_s, u"В"_s), {u"course_chief"_s, u"gate_judge"_s}, {}},
    };
    const PositionsDialog::TakenPositions expected{{u"chief_secretary"_s, u"b"_s}, {u"course_chief"_s, u"c"_s}};
    EXPECT_EQ(PositionsDialog::takenPositions(panel), expected);
}

} // namespace
} // namespace plyx::ui
