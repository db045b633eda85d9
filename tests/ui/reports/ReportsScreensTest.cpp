// The reports a secretary hands in at the end of the competition "Кубок
// Мсты" (10–11 June 2026, R4 мужчины with the sprint and the combined
// standing, four crews of one athlete each): the menu that leads to them,
// the chief judge's report with its hand-typed parts kept across leaving
// the screen and reopening the file, the grades, the judges' certificates,
// and both documents written to a folder and read back.

#include "ui/discipline/DisciplineTestSupport.h"

#include "core/chief_report.h"
#include "ui/controls/IssueList.h"
#include "ui/screens/reports/ChiefReportScreen.h"
#include "ui/screens/reports/JudgeCertificatesScreen.h"
#include "ui/screens/reports/ReportsMenu.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace plyx::test {
namespace {

// Checks the reports menu, the chief judge's report and the judges' certificates by operating
// their widgets and comparing what they show with what the competition database holds. SetUp
// prepares a category with two timed crews, and judges are added straight to the database, either
// before a screen is built or while it is open. Tests create a screen with makeReport or
// makeCertificates, find its widgets by object name and read stored values back through
// readChiefReport or listPanel. Screens are deleted before the base fixture is torn down, because
// they refer to its context and file and the report still writes typed text when it is destroyed.
class ReportsScreensTest : public DisciplineFixture {
protected:
    void SetUp() override
    {
        DisciplineFixture::SetUp();
        // The podium is drawn from the combined standing, so it has to be among the disciplines; a
        // later test replaces this list to show the report without it.
        setCategoryDisciplines(db(), men, {u"sprint"_s, u"combined"_s});
        // Вятка and Ладога finished: combined places 1 and 2.
        recordTime(crews[0], u"sprint"_s, 9000);
        // The larger value ranks second. The other two crews get no time, which is why the podium
        // expected below has an empty third place.
        recordTime(crews[1], u"sprint"_s, 9500);
    }

    // A test that has already deleted its screen must set the pointer to null, or it would be
    // deleted twice here; deleting null does nothing.
    void TearDown() override
    {
        delete report;
        delete certificates;
        report = nullptr;
        certificates = nullptr;
        DisciplineFixture::TearDown();
    }

    // The judge is stored before the positions that refer to the same id. An empty certificate
    // makes the report count the judge as one without a certificate.
    void addJudge(const QString& id, const QString& last, const QString& first, const QString& middle,
                  const QString& certificate, const QStringList& positions)
    {
        Judge j;
        j.id = id;
        j.lastName = last;
        j.firstName = first;
        j.middleName = middle;
        j.certificate = certificate;
        upsertJudge(db(), j);
        setJudgePositions(db(), id, positions);
    }

    // The secretary goes in first on purpose for the checks: the tables must still list the chief
    // judge first, so their order cannot come from the order of insertion.
    void addPanel()
    {
        addJudge(u"j2"_s, u"Секретарёва"_s, u"Анна"_s, u"Сергеевна"_s, QString(), {u"chief_secretary"_s});
        addJudge(u"j1"_s, u"Судейкин"_s, u"Пётр"_s, u"Петрович"_s, u"Приказ №5"_s, {u"chief_judge"_s});
    }

    // Builds the screen over the current file and waits for its queued work. Before a second call
    // the earlier screen has to be deleted, since the pointer is overwritten.
    void makeReport()
    {
        report = host->add(new ui::ChiefReportScreen(*ctx, *file, [this] { ++backCount; }));
        ASSERT_TRUE(host->show());
        runQueued();
    }

    void makeCertificates()
    {
        certificates = host->add(new ui::JudgeCertificatesScreen(*ctx, *file, [this] { ++backCount; }));
        ASSERT_TRUE(host->show());
        runQueued();
    }

    // Returns only the messages, in the order of the list, so that a comparison covers their
    // number and order as well as their text.
    QStringList issues(const QString& list) const
    {
        QStringList out;
        for (const Issue& issue : find<ui::IssueList>(list)->issues())
            out << issue.message;
        return out;
    }

    // A cell without an item reads as an empty string. Columns filled with a widget have to be
    // checked separately, which is why the judges' rows are compared only up to the fourth column.
    static QStringList row(const QTableWidget* table, int r)
    {
        QStringList out;
        for (int c = 0; c < table->columnCount(); ++c)
            out << (table->item(r, c) ? table->item(r, c)->text() : QString());
        return out;
    }

    // Clears the field and types into it as the keyboard does.
    static void retype(QWidget* field, const QString& text)
    {
        // Focus must be in the field before the keys are sent, and it stays there afterwards. The
        // caller moves it away when the text should be stored.
        ASSERT_TRUE(focusByTab(field));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        typeText(field, text);
    }

    ui::ChiefReportScreen* report = nullptr;
    ui::JudgeCertificatesScreen* certificates = nullptr;
};

TEST_F(ReportsScreensTest, MenuLeadsToBothReportsAndBack)
{
    int chief = 0;
    int certs = 0;
    int back = 0;
    // The callbacks are given in the order back, chief report, certificates, while the expected
    // counts below put back last.
    auto* menu = host->add(new ui::ReportsMenu(ui::ReportsMenu::Callbacks{[&] { ++back; }, [&] { ++chief; },
                                                                           [&] { ++certs; }}));
    ASSERT_TRUE(host->show());
    EXPECT_EQ(find<QLabel>(u"reportsTitleLabel"_s)->text(), u"Справки"_s);

    struct Case {
        QString button;
        QString text; // what the card says
        std::array<int, 3> counts; // chief report, certificates, back after the click
    };
    // The counts add up over the cases, so each row also shows that the click did not trigger
    // either of the other two actions. The order of the rows therefore matters.
    const Case cases[] = {
        {u"openChiefReportButton"_s, u"Отчёт главного судьи"_s, {1, 0, 0}},
        {u"openJudgeCertificatesButton"_s, u"Справки о судействе"_s, {1, 1, 0}},
        {u"backButton"_s, u"← К дашборду"_s, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        auto* button = find<QPushButton>(c.button);
        ASSERT_NE(button, nullptr);
        // A button with an accessible name is compared by that name, and one without it by its
        // visible text.
        EXPECT_EQ(button->accessibleName().isEmpty() ? button->text() : button->accessibleName(), c.text);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ((std::array<int, 3>{chief, certs, back}), c.counts);
    }
    // The cards are reached with the keyboard too.
    ASSERT_TRUE(focusByTab(find<QPushButton>(u"openJudgeCertificatesButton"_s)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // One from the mouse click above and one from the space bar.
    EXPECT_EQ(certs, 2);
    // Deleted here because TearDown knows only the report and certificates screens.
    delete menu;
}

TEST_F(ReportsScreensTest, ChiefReportShowsParticipantsResultsAndPanel)
{
    addPanel();
    makeReport();
    // No protocol has been approved in the setup, so the results count as preliminary. Of the two
    // judges only the secretary has no certificate.
    EXPECT_EQ(issues(u"reportIssueList"_s),
              (QStringList{u"R4 мужчины: протокол не утверждён, в отчёте предварительные результаты"_s,
                           u"Судей без удостоверения: 1"_s}));

    auto* participants = find<QTableWidget>(u"participantsTable"_s);
    // Four crews of one man each give 4 in the first count and in the row's total. The women's row
    // is all zeros, so the bottom row repeats the men's.
    EXPECT_EQ(row(participants, 0), (QStringList{u"Мужчины"_s, u"4"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"4"_s}));
    EXPECT_EQ(row(participants, 1), (QStringList{u"Женщины"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
    EXPECT_EQ(row(participants, 2), (QStringList{u"ИТОГО"_s, u"4"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"4"_s}));
    EXPECT_EQ(find<QLabel>(u"territoriesLabel"_s)->text(), u"не указано — 4"_s);

    auto* podiums = find<QTableWidget>(u"podiumTable"_s);
    EXPECT_TRUE(podiums->isVisible());
    EXPECT_FALSE(find<QLabel>(u"noResultsLabel"_s)->isVisible());
    ASSERT_EQ(podiums->rowCount(), 1);
    EXPECT_EQ(row(podiums, 0), (QStringList{u"R4 мужчины"_s, u"Гребцов-a1 Иван (1990)"_s,
                                            u"Гребцов-a2 Иван (1990)"_s, {}}));
    // The first cell also carries the kind of standing as user data, which does not appear in its
    // text.
    EXPECT_EQ(podiums->item(0, 0)->data(Qt::UserRole).toString(), u"многоборье"_s);

    auto* judges = find<QTableWidget>(u"judgesTable"_s);
    ASSERT_EQ(judges->rowCount(), 2);
    // Only four columns are compared, because the fifth holds the grade's drop-down list.
    EXPECT_EQ(row(judges, 0).mid(0, 4), (QStringList{u"Судейкин Пётр Петрович"_s, u"б/к"_s, u"Приказ №5"_s,
                                                     u"ГСК · Главный судья"_s}));
    EXPECT_EQ(row(judges, 1).mid(0, 4), (QStringList{u"Секретарёва Анна Сергеевна"_s, u"б/к"_s, u"—"_s,
                                                     u"ГСК · Главный секретарь"_s}));

    // A grade is stored as soon as it is chosen.
    auto* grade = judges->cellWidget(1, 4)->findChild<QComboBox*>(u"gradeSelect"_s);
    ASSERT_NE(grade, nullptr);
    EXPECT_EQ(grade->currentText(), u"отлично"_s);
    const int good = grade->findText(u"хорошо"_s);
    grade->setCurrentIndex(good);
    // Setting the index from code does not emit activated, the signal Qt sends for a user's
    // choice, so the test emits it itself.
    emit grade->activated(good);
    runQueued();
    // Read back from the database, not from the drop-down. If the judge were not found, the string
    // would stay empty and the check below would fail.
    QString stored;
    for (const PanelEntry& e : listPanel(db()))
        if (e.judge.id == u"j2"_s)
            stored = e.grade;
    EXPECT_EQ(stored, u"хорошо"_s);
}

TEST_F(ReportsScreensTest, ChiefReportWithoutPanelOrPlacesSaysSo)
{
    // With slalom in place of the combined standing, the sprint times from SetUp are not enough
    // for a podium. No panel is added either, so both chief posts are reported as missing.
    setCategoryDisciplines(db(), men, {u"sprint"_s, u"slalom"_s});
    makeReport();
    EXPECT_EQ(issues(u"reportIssueList"_s),
              (QStringList{u"R4 мужчины: нет многоборья — результаты в отчёт не попали"_s, u"Нет главного судьи"_s,
                           u"Нет главного секретаря"_s}));
    EXPECT_TRUE(find<QLabel>(u"noResultsLabel"_s)->isVisible());
    EXPECT_FALSE(find<QTableWidget>(u"podiumTable"_s)->isVisible());
    EXPECT_EQ(find<QTableWidget>(u"judgesTable"_s)->rowCount(), 0);
}

// What the chief judge typed survives leaving the field, leaving the screen
// without leaving the field, and the file written and opened again.
TEST_F(ReportsScreensTest, HandEnteredFieldsAreSavedOnLeavingAndReadBack)
{
    makeReport();
    auto* spectators = find<QLineEdit>(u"spectatorsField"_s);
    auto* sportBase = find<QPlainTextEdit>(u"sportBaseField"_s);
    auto* doctor = find<QLineEdit>(u"doctorNameField"_s);

    // Spectators: the leading whole number, or none.
    struct Case {
        QString typed;
        std::optional<int> stored;
        QString shown; // after leaving the field
    };
    // Text after the number is dropped and leading spaces are skipped. A negative number or text
    // without a leading number stores nothing and empties the field. The row with 40 must stay
    // last, because that value is expected again after the file is reopened.
    const Case cases[] = {
        {u"12 человек"_s, 12, u"12"_s},
        {u"-3"_s, std::nullopt, QString()},
        {u"350"_s, 350, u"350"_s},
        {u"около ста"_s, std::nullopt, QString()},
        {u"  40"_s, 40, u"40"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        retype(spectators, c.typed);
        // Moving the focus away is what stores the value and rewrites the field.
        ASSERT_TRUE(focusByTab(sportBase));
        runQueued();
        EXPECT_EQ(readChiefReport(db()).spectators, c.stored);
        EXPECT_EQ(spectators->text(), c.shown);
    }

    retype(sportBase, u"Трасса на р. Мста, акт от 9 июня"_s);
    EXPECT_EQ(readChiefReport(db()).sportBase, QString()); // still typing
    // Leaving the field stores the text that the check just above did not yet find in the
    // database.
    ASSERT_TRUE(focusByTab(doctor));
    EXPECT_EQ(readChiefReport(db()).sportBase, u"Трасса на р. Мста, акт от 9 июня"_s);

    // Typed and the screen left at once, the caret still in the field.
    typeText(doctor, u"Лекарев А. Б."_s);
    // Confirms that the focus never left, so the name can only be stored by the deletion that
    // follows.
    ASSERT_TRUE(doctor->hasFocus());
    delete report;
    // Prevents a second deletion in TearDown and lets makeReport be called again.
    report = nullptr;
    flushDeferredDeletes();
    EXPECT_EQ(readChiefReport(db()).doctorName, u"Лекарев А. Б."_s);

    // Done only after the old screen is gone, since that screen was built on the file object in
    // use before.
    reopen();
    makeReport();
    EXPECT_EQ(find<QLineEdit>(u"spectatorsField"_s)->text(), u"40"_s);
    EXPECT_EQ(find<QPlainTextEdit>(u"sportBaseField"_s)->toPlainText(), u"Трасса на р. Мста, акт от 9 июня"_s);
    EXPECT_EQ(find<QLineEdit>(u"doctorNameField"_s)->text(), u"Лекарев А. Б."_s);
    EXPECT_EQ(find<QPlainTextEdit>(u"conclusionField"_s)->toPlainText(), QString());
    // Compares the whole record, so fields nobody typed into must still be empty after the round
    // trip.
    EXPECT_EQ(readChiefReport(db()),
              (ChiefReportFields{40, u"Трасса на р. Мста, акт от 9 июня"_s, {}, {}, u"Лекарев А. Б."_s, {}}));
}

TEST_F(ReportsScreensTest, ChiefReportIsSavedAsPdf)
{
    addPanel();
    makeReport();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"отчёт.pdf"_s);
    // The answer is queued before the click, because the save dialog is answered while the click
    // is being handled.
    dialogs.queueSaveAnswer(path);
    find<QPushButton>(u"saveReportPdfButton"_s)->click();
    runQueued();
    ASSERT_FALSE(dialogs.saveQuestions().empty());
    // Only the end of the path is compared, as the folder in front of it is not part of what is
    // tested.
    EXPECT_TRUE(dialogs.saveQuestions().back().defaultPath.endsWith(u"Кубок Мсты — отчёт главного судьи.pdf"_s))
        << dialogs.saveQuestions().back().defaultPath.toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // A PDF file begins with these five bytes, so this shows that a document was written and not
    // just an empty file.
    EXPECT_EQ(saved.read(5), QByteArray("%PDF-"));
    EXPECT_EQ(toasts, (std::vector<SetupToast>{{u"Отчёт сохранён"_s, ui::ToastKind::Info}}));

    // A cancelled dialog writes nothing and says nothing.
    toasts.clear();
    // An empty answer stands for a cancelled dialog. The toasts were cleared just before, so a
    // message left from the first save cannot hide a new one.
    dialogs.queueSaveAnswer(std::nullopt);
    find<QPushButton>(u"saveReportPdfButton"_s)->click();
    runQueued();
    EXPECT_TRUE(toasts.empty());
}

TEST_F(ReportsScreensTest, CertificatesListTheJudgesAndAreSavedAsWord)
{
    makeCertificates();
    auto* save = find<QPushButton>(u"saveWordButton"_s);
    // With no judge holding a position there is nothing to save, so the button stays disabled
    // until the panel is filled.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(find<QLabel>(u"noCertificatesLabel"_s)->isVisible());
    EXPECT_EQ(issues(u"certificateIssueList"_s),
              (QStringList{u"В судейской коллегии нет судей с должностями"_s,
                           u"Нет главного судьи — подпись в справках будет пустой"_s}));

    // The panel filled while the screen is open.
    addPanel();
    // This judge has no patronymic, which produces the only remaining issue. The two positions are
    // given as starter and then senior, but the table is expected to show the senior one first.
    addJudge(u"j3"_s, u"Финишев"_s, u"Олег"_s, QString(), u"Приказ №7"_s, {u"starter"_s, u"start_senior"_s});
    // The open screen takes in the new judges through queued work, so the checks must wait for it.
    runQueued();
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(find<QLabel>(u"noCertificatesLabel"_s)->isVisible());
    EXPECT_EQ(issues(u"certificateIssueList"_s), (QStringList{u"Судей без отчества: 1 — в справке будет «работал(а)»"_s}));
    auto* table = find<QTableWidget>(u"certificatesTable"_s);
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(row(table, 0), (QStringList{u"1"_s, u"Судейкин Пётр Петрович"_s, u"б/к"_s, u"Главный судья"_s}));
    EXPECT_EQ(row(table, 1), (QStringList{u"2"_s, u"Секретарёва Анна Сергеевна"_s, u"б/к"_s, u"Главный секретарь"_s}));
    EXPECT_EQ(row(table, 2),
              (QStringList{u"3"_s, u"Финишев Олег"_s, u"б/к"_s, u"Старший судья старта, Стартер"_s}));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"справки.docx"_s);
    dialogs.queueSaveAnswer(path);
    save->click();
    runQueued();
    EXPECT_EQ(dialogs.saveQuestions().back().title, u"Сохранить в Word"_s);
    EXPECT_TRUE(dialogs.saveQuestions().back().defaultPath.endsWith(u"Кубок Мсты — справки о судействе.docx"_s))
        << dialogs.saveQuestions().back().defaultPath.toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // A .docx file is a ZIP archive, and these four bytes open its first entry.
    EXPECT_TRUE(bytes.startsWith("PK\x03\x04"));
    // ZIP stores entry names uncompressed, so the name of the main document part can be found in
    // the raw bytes without unpacking.
    EXPECT_TRUE(bytes.contains("word/document.xml"));
    EXPECT_EQ(toasts, (std::vector<SetupToast>{{u"Справки сохранены"_s, ui::ToastKind::Info}}));

    find<QPushButton>(u"backButton"_s)->click();
    EXPECT_EQ(backCount, 1);
}

// Typing the report and saving it without the mouse.
TEST_F(ReportsScreensTest, KeyboardFillsAndSavesTheReport)
{
    addPanel();
    makeReport();
    auto* spectators = find<QLineEdit>(u"spectatorsField"_s);
    ASSERT_TRUE(focusByTab(spectators));
    typeText(spectators, u"75"_s);
    // A single Tab must lead to the next field; the check of the focused widget's name fixes this
    // order.
    QTest::keyClick(spectators, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), u"sportBaseField"_s);
    typeText(QApplication::focusWidget(), u"Гребной канал"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // the text areas pass Tab on
    ASSERT_EQ(QApplication::focusWidget()->objectName(), u"doctorConclusionField"_s);
    // Both values are already stored although no save button was pressed, because each Tab left a
    // field.
    EXPECT_EQ(readChiefReport(db()).spectators, 75);
    EXPECT_EQ(readChiefReport(db()).sportBase, u"Гребной канал"_s);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    dialogs.queueSaveAnswer(dir.filePath(u"о.pdf"_s));
    auto* save = find<QPushButton>(u"saveReportPdfButton"_s);
    ASSERT_TRUE(focusByTab(save));
    // Space presses the focused button, so the PDF is produced without a mouse click.
    QTest::keyClick(save, Qt::Key_Space);
    runQueued();
    EXPECT_TRUE(QFile::exists(dir.filePath(u"о.pdf"_s)));
}

} // namespace
} // namespace plyx::test
