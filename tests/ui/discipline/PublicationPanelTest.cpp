// The publication and export cards on the discipline screen as a secretary
// closes a category: publishing the preliminary protocol at a chosen time,
// approving it (the results lock), unlocking with a reason, the automatic
// approval showing without a reopen, the time change and the journal, and
// every protocol saved to a folder and read back.

#include "DisciplineTestSupport.h"

#include "core/publication.h"
#include "ui/controls/ModalDialog.h"
#include "ui/screens/discipline/DisciplineFields.h"
#include "ui/screens/discipline/PublicationPanel.h"
#include "ui/screens/discipline/ResultsModel.h"
#include "ui/screens/discipline/ResultsPanel.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

// Plays the secretary through real widgets and checks what the screen shows against what the
// competition database holds. The tests store start lists and times first, build the screen on
// them, then find controls by object name, click or type, and read back labels, publication
// records and the change journal. Answers to message and save dialogs have to be queued before the
// click that raises the question. The screen stays open while the protocol changes state, so the
// badges, the lock and the journal must follow the stored record by themselves.
class PublicationPanelTest : public DisciplineFixture {
protected:
    // Sprint list of the four crews; Вятка and Ладога finished, Мста and Свирь not yet.
    void prepareSprint()
    {
        // Four crews are listed but the first two alone get a time below, so two results stay
        // missing. The badge count of 2 and its tooltip naming №3 and №4 rest on this split.
        saveStartList(db(), u"sprint"_s, men,
                      {{crews[0], 1, u"10:00:00"_s, std::nullopt},
                       {crews[1], 2, u"10:02:00"_s, std::nullopt},
                       {crews[2], 3, u"10:04:00"_s, std::nullopt},
                       {crews[3], 4, u"10:06:00"_s, std::nullopt}});
        recordTime(crews[0], u"sprint"_s, 9000);
        recordTime(crews[1], u"sprint"_s, 9500);
    }

    // Pass `within` for a button of a dialog, so that the search stays inside it. A failed
    // assertion leaves this helper and not the calling test, which goes on with its next
    // statement.
    void clickButton(const QString& name, QWidget* within = nullptr)
    {
        auto* button = within ? within->findChild<QPushButton*>(name) : find<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        // QPushButton::click() also works on a hidden button and silently does nothing on a
        // disabled one, so both states are checked before the click.
        ASSERT_TRUE(button->isVisible()) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
        // Callers read labels and records as soon as this returns, so work queued by the click has
        // to run first.
        runQueued();
    }

    // Clears the field and types the keys as the keyboard does.
    void typeInto(QLineEdit* field, const QString& keys)
    {
        // Focus comes before the selection, so that handling the focus change cannot undo it. The
        // Backspace then removes the old text as a key press, and the field's own key handling
        // sees the whole edit. Digits go in bare: "1530" is read as 15:30.
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        for (const QChar c : keys) // also letters outside ASCII, as a keyboard layout sends them
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        runQueued();
    }

    QString text(const QString& label) const { return find<QLabel>(label)->text(); }
    ui::PublicationPanel* card() const { return screen->publicationPanel(); }

    // Opens the publish dialog, sets time, minutes and the automatic approval, publishes.
    void publishAt(const QString& keys, const QString& minutes, bool autoApprove)
    {
        clickButton(u"publishButton"_s);
        // The new contents reuse the same object names. A field still waiting for deletion could
        // otherwise be the one that findChild returns, and the keys would go into the old form.
        flushDeferredDeletes(); // the contents of an earlier opening
        ui::ModalDialog* dialog = card()->publishDialog();
        ASSERT_TRUE(dialog->isOpen());
        typeInto(dialog->findChild<QLineEdit*>(u"publishTimeField"_s), keys);
        typeInto(dialog->findChild<QLineEdit*>(u"protestMinutesField"_s), minutes);
        // Sets the state outright, whatever the box showed on opening; a click would toggle it
        // from an unknown start.
        dialog->findChild<QCheckBox*>(u"publishAutoApproveCheck"_s)->setChecked(autoApprove);
        clickButton(u"publishConfirmButton"_s, dialog);
        EXPECT_FALSE(dialog->isOpen());
    }

    QStringList journal() const
    {
        // Entries keep the order of listChangeLog, which the expectations below take as oldest
        // first, the reverse of the table on the card. A reason is appended after a bar, as in
        // "Протокол разблокирован | Протест №2"; without one the description stands alone.
        QStringList out;
        for (const ChangeLogEntry& e : listChangeLog(file->db(), u"sprint"_s, men))
            out << (e.reason.isEmpty() ? e.description : e.description + u" | "_s + e.reason);
        return out;
    }

    bool finishEditable() const
    {
        // Asks the model for the flags of the first row's finish cell, which stands for the whole
        // column. The cast needs the view to hold a ResultsModel directly; a proxy model put
        // between them would break it.
        auto* view = find<QTableView>(u"resultsTable"_s);
        auto* model = static_cast<ui::ResultsModel*>(view->model());
        return model->index(0, ui::ResultsModel::sectionOf(ui::ResultsModel::Column::Finish)).flags()
            & Qt::ItemIsEditable;
    }
};

// The fixed clock stands at 16:00 local time (09:00 UTC, Novosibirsk).
TEST_F(PublicationPanelTest, PublishApproveAndUnlockWithAReason)
{
    prepareSprint();
    makeScreen(u"sprint"_s);
    ASSERT_NE(card(), nullptr);
    // No publication record exists yet, and the card shows that absence as a state of its own. For
    // the same reason there is nothing to approve and no journal to unfold.
    EXPECT_EQ(text(u"publicationStatusBadge"_s), u"Не опубликован"_s);
    auto* missing = find<QLabel>(u"publicationMissingBadge"_s);
    EXPECT_TRUE(missing->isVisible());
    EXPECT_EQ(missing->text(), u"Не все результаты внесены: 2"_s);
    EXPECT_EQ(missing->toolTip(), u"Нет результата: №3 Мста, №4 Свирь"_s);
    EXPECT_FALSE(find<QPushButton>(u"approveButton"_s)->isVisible());
    EXPECT_FALSE(find<QToolButton>(u"publicationJournalToggle"_s)->isVisible());

    // The dialog opens on the current time and the default period.
    clickButton(u"publishButton"_s);
    ui::ModalDialog* dialog = card()->publishDialog();
    ASSERT_TRUE(dialog->isOpen());
    auto* time = dialog->findChild<ui::ClockTimeField*>(u"publishTimeField"_s);
    auto* minutes = dialog->findChild<QLineEdit*>(u"protestMinutesField"_s);
    auto* confirm = dialog->findChild<QPushButton*>(u"publishConfirmButton"_s);
    auto* summary = dialog->findChild<QLabel*>(u"publishSummaryLabel"_s);
    EXPECT_EQ(time->text(), u"16:00"_s);
    EXPECT_EQ(minutes->text(), u"20"_s);

    // One row of input typed into the same open dialog, with the state expected of the confirm
    // button and the summary line.
    struct Case {
        QString time;
        QString minutes;
        bool enabled;
        QString summary; // empty: hidden
    };
    // The deadline is time plus minutes: 15:30 + 20 gives 15:50, and 09:50 + 15 carries over the
    // hour to 10:05. 25:00 is no clock time, so the summary disappears and the button is off. Zero
    // or unreadable minutes add nothing: the summary stays, showing 09:50 twice, but publishing is
    // refused.
    const Case cases[] = {
        {u"1530"_s, u"20"_s, true, u"Опубликовать предварительный протокол? Время публикации 15:30, протесты до 15:50."_s},
        {u"2500"_s, u"20"_s, false, {}},
        {u"0950"_s, u"15"_s, true, u"Опубликовать предварительный протокол? Время публикации 09:50, протесты до 10:05."_s},
        {u"0950"_s, u"0"_s, false, u"Опубликовать предварительный протокол? Время публикации 09:50, протесты до 09:50."_s},
        {u"0950"_s, u"ab"_s, false, u"Опубликовать предварительный протокол? Время публикации 09:50, протесты до 09:50."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time.toStdString() + " " + c.minutes.toStdString());
        typeInto(time, c.time);
        typeInto(minutes, c.minutes);
        // Button and summary are checked apart because they follow different rules: a valid time
        // is enough for the summary, while the button also needs a period above zero.
        EXPECT_EQ(confirm->isEnabled(), c.enabled);
        EXPECT_EQ(summary->isVisible(), !c.summary.isEmpty());
        if (!c.summary.isEmpty()) {
            EXPECT_EQ(summary->text(), c.summary);
        }
    }
    // The last row of the table left a valid time in the field, so the bad one is typed again to
    // see its error mark, and Escape is then tried with invalid input in place.
    typeInto(time, u"2500"_s);
    EXPECT_TRUE(time->isShownInvalid());
    // Escape closes it without a change.
    QTest::keyClick(time, Qt::Key_Escape);
    runQueued();
    EXPECT_FALSE(dialog->isOpen());
    // An empty optional means that no record was written at all, not even a draft one.
    EXPECT_FALSE(getPublication(db(), u"sprint"_s, men).has_value());

    // 15:30 lies before the fixed clock, and so does the 15:50 deadline. With automatic approval
    // off the protocol still stays preliminary until someone approves it by hand.
    publishAt(u"1530"_s, u"20"_s, false);
    const std::optional<PublicationRecord> preliminary = getPublication(db(), u"sprint"_s, men);
    ASSERT_TRUE(preliminary.has_value());
    EXPECT_EQ(preliminary->status, ProtocolStatus::Preliminary);
    // Times are stored in UTC and shown in local time: 15:30 in Novosibirsk, seven hours ahead, is
    // 08:30Z.
    EXPECT_EQ(preliminary->publishedAt, u"2026-05-01T08:30:00.000Z"_s);
    EXPECT_EQ(preliminary->protestMinutes, 20);
    EXPECT_EQ(text(u"publicationStatusBadge"_s), u"Предварительный, 15:30"_s);
    EXPECT_EQ(text(u"publicationStateText"_s),
              u"Предварительный протокол опубликован в 15:30. Протесты принимаются до 15:50 (правила, раздел V, "
              u"п. 19.5)."_s);
    EXPECT_TRUE(missing->isVisible()); // publishing does not fill in results
    EXPECT_FALSE(screen->isLocked());
    EXPECT_TRUE(finishEditable());

    // Approve: asked first, refused once, then confirmed.
    dialogs.queueMessageAnswer(u"Отмена"_s);
    clickButton(u"approveButton"_s);
    // The refused question must leave the stored record as it was, so the status is read from the
    // database and not from the badge.
    EXPECT_EQ(getPublication(db(), u"sprint"_s, men)->status, ProtocolStatus::Preliminary);
    dialogs.queueMessageAnswer(u"Утвердить"_s);
    clickButton(u"approveButton"_s);
    EXPECT_EQ(dialogs.messageQuestions().back().message,
              u"Утвердить официальный протокол?\nПосле утверждения ввод результатов будет заблокирован."_s);
    const std::optional<PublicationRecord> official = getPublication(db(), u"sprint"_s, men);
    EXPECT_EQ(official->status, ProtocolStatus::Official);
    // Approval replaces the publication time with its own moment: 15:30 gives way to the clock's
    // 16:00, stored as 09:00Z.
    EXPECT_EQ(official->publishedAt, u"2026-05-01T09:00:00.000Z"_s);
    EXPECT_EQ(text(u"publicationStatusBadge"_s), u"Официальный, 16:00"_s);
    EXPECT_EQ(text(u"publicationStateText"_s), u"Официальный протокол от 16:00. Изменения только по протесту."_s);
    // The lock is checked at three depths: the screen, the results card inside it, and the flags
    // of a cell, which decide whether an editor can open.
    EXPECT_TRUE(screen->isLocked());
    EXPECT_TRUE(screen->resultsPanel()->isLocked());
    EXPECT_FALSE(finishEditable());
    EXPECT_FALSE(find<QPushButton>(u"approveButton"_s)->isVisible());

    // Unlock: the reason is required and trimmed.
    clickButton(u"unlockButton"_s);
    ui::ModalDialog* unlock = card()->unlockDialog();
    ASSERT_TRUE(unlock->isOpen());
    auto* reason = unlock->findChild<QLineEdit*>(u"unlockReasonField"_s);
    auto* unlockConfirm = unlock->findChild<QPushButton*>(u"unlockConfirmButton"_s);
    typeInto(reason, u"   "_s);
    // Three spaces count as no reason. The next text has spaces around it, and the journal below
    // holds it without them.
    EXPECT_FALSE(unlockConfirm->isEnabled());
    typeInto(reason, u"  Протест №2 "_s);
    clickButton(u"unlockConfirmButton"_s, unlock);
    EXPECT_FALSE(unlock->isOpen());
    const std::optional<PublicationRecord> unlocked = getPublication(db(), u"sprint"_s, men);
    // Unlocking steps back to preliminary and not to a draft, and the 20 minutes chosen at
    // publication survive both the approval and the unlock.
    EXPECT_EQ(unlocked->status, ProtocolStatus::Preliminary);
    EXPECT_EQ(unlocked->protestMinutes, 20);
    EXPECT_FALSE(screen->isLocked());
    EXPECT_TRUE(finishEditable());
    EXPECT_EQ(journal(), (QStringList{u"Опубликован предварительный протокол"_s, u"Утверждён официальный протокол"_s,
                                      u"Протокол разблокирован | Протест №2"_s}));

    // The journal newest first, the versions one per publication.
    auto* journalToggle = find<QToolButton>(u"publicationJournalToggle"_s);
    EXPECT_EQ(journalToggle->text(), u"Журнал правок (3)"_s);
    auto* table = find<QTableWidget>(u"publicationJournalTable"_s);
    EXPECT_FALSE(table->isVisible());
    journalToggle->click();
    EXPECT_TRUE(table->isVisible());
    // Row 0 is the unlock and row 2 the first publication, the opposite order to journal(). The
    // unlock's 09:00Z is shown as 16:00 local time.
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 0)->text(), u"01.05.2026 16:00"_s);
    EXPECT_EQ(table->item(0, 1)->text(), u"Протокол разблокирован"_s);
    EXPECT_EQ(table->item(0, 2)->text(), u"Протест №2"_s);
    EXPECT_EQ(table->item(2, 1)->text(), u"Опубликован предварительный протокол"_s);
    // Three journal entries but two versions: the preliminary and the official publication each
    // made one, while the unlock was only journalled.
    EXPECT_EQ(find<QToolButton>(u"publicationVersionsToggle"_s)->text(), u"Версии протокола (2)"_s);
}

TEST_F(PublicationPanelTest, AutomaticApprovalAfterTheProtestPeriodShowsWithoutReopening)
{
    QDateTime now = fixedNow();
    // The lambda holds `now` by reference, so assigning to the variable later moves the
    // application's clock while the same screen stays open.
    ctx->clock = [&now] { return now; };
    prepareSprint();
    makeScreen(u"sprint"_s);
    // Published at 16:00 with five minutes, so the first deadline is 16:05.
    publishAt(u"1600"_s, u"5"_s, true);
    auto* automatic = find<QCheckBox>(u"autoApproveCheck"_s);
    EXPECT_TRUE(automatic->isVisible());
    EXPECT_TRUE(automatic->isChecked());

    // Off and on again, each journalled.
    automatic->click();
    runQueued();
    // The check box writes to the record at once, without a dialog to confirm. The record is read
    // after each click because the box alone would not prove that the change was saved.
    EXPECT_FALSE(getPublication(db(), u"sprint"_s, men)->autoApprove);
    automatic->click();
    runQueued();
    EXPECT_TRUE(getPublication(db(), u"sprint"_s, men)->autoApprove);

    // The publication time moved to 16:02: the deadline follows it.
    clickButton(u"changeTimeButton"_s);
    ui::ModalDialog* timeDialog = card()->timeDialog();
    ASSERT_TRUE(timeDialog->isOpen());
    auto* field = timeDialog->findChild<QLineEdit*>(u"publicationTimeField"_s);
    // The dialog opens on the stored time. The lone "16" typed next is incomplete, so saving stays
    // disabled until the full "1602" is in.
    EXPECT_EQ(field->text(), u"16:00"_s);
    typeInto(field, u"16"_s);
    EXPECT_FALSE(timeDialog->findChild<QPushButton*>(u"publicationTimeSaveButton"_s)->isEnabled());
    typeInto(field, u"1602"_s);
    clickButton(u"publicationTimeSaveButton"_s, timeDialog);
    EXPECT_FALSE(timeDialog->isOpen());
    // 16:02 local is 09:02Z. The five minutes are kept, which moves the deadline from 16:05 to
    // 16:07.
    EXPECT_EQ(getPublication(db(), u"sprint"_s, men)->publishedAt, u"2026-05-01T09:02:00.000Z"_s);
    EXPECT_EQ(text(u"publicationStateText"_s),
              u"Предварительный протокол опубликован в 16:02. Протесты принимаются до 16:07 (правила, раздел V, "
              u"п. 19.5)."_s);

    // The pass of the application root, a second early and then on time.
    now = QDateTime(QDate(2026, 5, 1), QTime(9, 6, 59), QTimeZone::utc());
    // 09:06:59 UTC is 16:06:59 local, one second short of the deadline. The call returns the
    // protocols it approved, here none.
    EXPECT_TRUE(approveDueProtocols(db(), now).empty());
    runQueued();
    EXPECT_FALSE(screen->isLocked());
    now = QDateTime(QDate(2026, 5, 1), QTime(9, 7, 30), QTimeZone::utc());
    // This pass works on the database and is handed no screen. The open screen has to notice the
    // change itself, once the queued work has run.
    EXPECT_EQ(approveDueProtocols(db(), now).size(), 1u);
    runQueued();
    EXPECT_TRUE(screen->isLocked());
    EXPECT_FALSE(finishEditable());
    // The 16:07:00 deadline and the 16:07:30 pass both read 16:07 at this precision.
    EXPECT_EQ(text(u"publicationStatusBadge"_s), u"Официальный, 16:07"_s);
    EXPECT_FALSE(automatic->isVisible());
    EXPECT_TRUE(find<QPushButton>(u"unlockButton"_s)->isVisible());
    EXPECT_EQ(journal(), (QStringList{u"Опубликован предварительный протокол"_s,
                                      u"Автоутверждение по истечении срока протестов отключено"_s,
                                      u"Автоутверждение по истечении срока протестов включено"_s,
                                      u"Время публикации изменено: 16:00 → 16:02"_s,
                                      u"Срок приёма протестов истёк — протокол утверждён автоматически"_s}));
    EXPECT_EQ(find<QToolButton>(u"publicationJournalToggle"_s)->text(), u"Журнал правок (5)"_s);
    EXPECT_TRUE(errorToasts().empty());
}

TEST_F(PublicationPanelTest, ProtocolsAreSavedAsPdfAndExcelAndReadBack)
{
    // A second category is needed for the exports of the whole discipline. Its one crew has a
    // time, so what leaves it unfinished is the missing publication and not a missing result.
    const CategoryId women = createCategory(db(), {u"R4"_s, u"open"_s, u"F"_s});
    const CrewId neva = crew(women, u"Нева"_s, 21, u"w1"_s);
    prepareSprint();
    saveStartList(db(), u"sprint"_s, women, {{neva, 1, u"11:00:00"_s, std::nullopt}});
    recordTime(neva, u"sprint"_s, 9900);
    // Men official, women still a draft.
    upsertPublication(db(), u"sprint"_s, men, kResultProtocol, ProtocolStatus::Official, u"2026-05-01T09:00:00.000Z"_s);
    makeScreen(u"sprint"_s);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    struct Case {
        QString button;
        std::optional<QString> question; // answered "Сохранить"
        QString file;
        QString suggested;
        QByteArray magic;
    };
    // Men alone are official and raise no question, although two of their crews have no time.
    // Exports of all categories include the women's draft, so they ask first, and that one draft
    // turns the suggested name into "черновик". A PDF begins with "%PDF-"; an xlsx file is a ZIP
    // archive and begins with "PK".
    const Case cases[] = {
        {u"resultProtocolButton"_s, std::nullopt, u"м.pdf"_s,
         u"Кубок Мсты — Спринт R4 мужчины — результаты (официальный).pdf"_s, "%PDF-"},
        {u"resultExcelButton"_s, std::nullopt, u"м.xlsx"_s,
         u"Кубок Мсты — Спринт R4 мужчины — результаты (официальный).xlsx"_s, "PK"},
        {u"disciplineResultProtocolButton"_s,
         u"В документе есть незавершённые зачёты: R4 женщины — черновик. Сохранить всё равно?"_s, u"все.pdf"_s,
         u"Кубок Мсты — Спринт все зачёты — результаты (черновик).pdf"_s, "%PDF-"},
        {u"disciplineResultExcelButton"_s,
         u"В документе есть незавершённые зачёты: R4 женщины — черновик. Сохранить всё равно?"_s, u"все.xlsx"_s,
         u"Кубок Мсты — Спринт все зачёты — результаты (черновик).xlsx"_s, "PK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        // Emptied per case, so that the comparison below means exactly one message from this
        // export.
        toasts.clear();
        const QString path = dir.filePath(c.file);
        if (c.question)
            dialogs.queueMessageAnswer(u"Сохранить"_s);
        dialogs.queueSaveAnswer(path);
        clickButton(c.button);
        if (c.question) {
            EXPECT_EQ(dialogs.messageQuestions().back().message, *c.question);
        }
        // Only the end of the path is compared, since the folder in front of it depends on the
        // machine. The file itself goes to the path queued above, under another name.
        EXPECT_TRUE(dialogs.saveQuestions().back().defaultPath.endsWith(c.suggested))
            << dialogs.saveQuestions().back().defaultPath.toStdString();
        EXPECT_EQ(toasts, (std::vector<SetupToast>{{u"Протокол сохранён"_s, ui::ToastKind::Info}}));
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.read(c.magic.size()), c.magic);
    }
    // The document of all categories holds the women's as well as the men's results, so it should
    // come out larger than the men's alone.
    EXPECT_GT(QFile(dir.filePath(u"все.pdf"_s)).size(), QFile(dir.filePath(u"м.pdf"_s)).size());

    // Refusing the question ends the action before the save dialog.
    const std::size_t asked = dialogs.saveQuestions().size();
    dialogs.queueMessageAnswer(u"Отмена"_s);
    clickButton(u"disciplineResultProtocolButton"_s);
    EXPECT_EQ(dialogs.saveQuestions().size(), asked);
    // A cancelled save dialog writes nothing and says nothing.
    toasts.clear();
    dialogs.queueSaveAnswer(std::nullopt);
    clickButton(u"resultProtocolButton"_s);
    EXPECT_TRUE(toasts.empty());
}

} // namespace
} // namespace plyx::test
