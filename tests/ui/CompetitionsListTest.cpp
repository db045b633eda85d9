// The competitions list over real files: a storage service in a throw-away
// Documents folder, scripted dialogs and a toast function that records.

#include "CompetitionsListTestSupport.h"

#include "core/entities.h"
#include "core/vocabulary.h"
#include "data/Registry.h"
#include "ui/screens/TemplateDialog.h"

#include <QFile>
#include <QSet>
#include <QUuid>

namespace plyx::ui {
namespace {

using test::Competition;
using test::CompetitionsListFixture;
using test::Toast;

// ---- Texts derived from an item ----------------------------------------------------

TEST(CompetitionLabelsTest, ShortDateRange)
{
    struct Case {
        QString start, end, expected;
    };
    // Without a start date the range is empty, even when an end date is given. A missing or equal
    // end gives the start date alone, and two different dates are joined by a dash.
    const Case cases[] = {
        {{}, {}, {}},
        {{}, u"2024-07-07"_s, {}},
        {u"2024-07-05"_s, {}, u"05.07.2024"_s},
        {u"2024-07-05"_s, u"2024-07-05"_s, u"05.07.2024"_s},
        {u"2024-06-30"_s, u"2024-07-02"_s, u"30.06.2024 – 02.07.2024"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatShortDateRange(c.start, c.end), c.expected) << c.start.toStdString() << " " << c.end.toStdString();
}

TEST(CompetitionLabelsTest, SuggestedCopyName)
{
    struct Case {
        QString title, dateStart, expected;
    };
    // The title is trimmed, and a blank one falls back to "Соревнование"; the start date, if
    // known, goes in front. In the last case each character that a file name may not contain
    // becomes one underscore, so "1/2:" turns into "1_2_" and the neighbouring letters and blanks
    // stay.
    const Case cases[] = {
        {{}, {}, u"Соревнование.plyx"_s},
        {u"   "_s, {}, u"Соревнование.plyx"_s},
        {{}, u"2024-07-05"_s, u"2024-07-05 Соревнование.plyx"_s},
        {u"Кубок города"_s, u"2024-07-05"_s, u"2024-07-05 Кубок города.plyx"_s},
        {u" Кубок "_s, {}, u"Кубок.plyx"_s},
        {u"Финал 1/2: \"A\" <B> | C? *D\\"_s, {}, u"Финал 1_2_ _A_ _B_ _ C_ _D_.plyx"_s},
    };
    for (const Case& c : cases) {
        // The name is built from the title and the start date; the other members keep their
        // defaults.
        CompetitionListItem item;
        item.title = c.title;
        item.dateStart = c.dateStart;
        EXPECT_EQ(suggestedCopyName(item), c.expected) << c.title.toStdString();
    }
}

// ---- Loading and layout ----------------------------------------------------------------

TEST_F(CompetitionsListFixture, EmptyFolderShowsLoadingThenTheEmptyCard)
{
    makeScreen();
    // No value means not loaded yet, which differs from a loaded list without items. The load has
    // not finished when makeScreen() returns, so this state can be observed.
    EXPECT_FALSE(screen->list().has_value());
    // The window is never shown in this test, so isVisible() would be false throughout.
    // isVisibleTo() tells whether the widget would appear together with the screen.
    EXPECT_TRUE(widget<QLabel>(u"loadingLabel"_s)->isVisibleTo(screen.get()));

    waitForList();
    EXPECT_FALSE(widget<QLabel>(u"loadingLabel"_s)->isVisibleTo(screen.get()));
    EXPECT_TRUE(widget<QWidget>(u"emptyCard"_s)->isVisibleTo(screen.get()));
    EXPECT_FALSE(widget<QWidget>(u"cardGrid"_s)->isVisibleTo(screen.get()));
    EXPECT_FALSE(widget<QWidget>(u"brokenCard"_s)->isVisibleTo(screen.get()));
    EXPECT_TRUE(screen->cards().empty());

    // The button inside the empty card leads to the same template dialog as the button in the
    // header.
    click(widget<QPushButton>(u"createFirstButton"_s));
    EXPECT_TRUE(screen->isTemplateDialogOpen());
    EXPECT_TRUE(toasts.empty());
}

TEST_F(CompetitionsListFixture, CardsShowTitleDatesPlaceAndBadges)
{
    // The input and what the card must show for it. The two flags tell whether a text is a
    // placeholder in the muted style.
    struct Case {
        Competition data;
        QString title, dates, place, level, badge;
        bool datesMuted, placeMuted;
    };
    // The first row has all data but no template, so its template badge is hidden. The second has
    // no level and is shown as "Другие соревнования", while the unknown code in the third hides
    // the level badge altogether: a missing and an unrecognised level are different cases.
    const Case cases[] = {
        {{u"Кубок Мсты"_s, u"2024-07-05"_s, u"2024-07-07"_s, u"ЧР"_s, u"Мста"_s, u"Опеченский Посад"_s},
         u"Кубок Мсты"_s, u"05.07.2024 – 07.07.2024"_s, u"Мста, Опеченский Посад"_s, u"Чемпионат России"_s, {},
         false, false},
        {{u"Горная вода"_s, u"2023-06-01"_s, {}, {}, {}, {}, u"gornaya-voda"_s},
         u"Горная вода"_s, u"01.06.2023"_s, u"место не указано"_s, u"Другие соревнования"_s, u"Горная вода"_s,
         false, true},
        {{{}, {}, {}, u"unknown-level"_s}, u"Без названия"_s, u"даты не указаны"_s, u"место не указано"_s, {}, {}, true,
         true},
    };
    std::vector<QString> files;
    // The files exist before the screen is made, so its first load finds them.
    for (const Case& c : cases)
        files.push_back(addCompetition(c.data));
    makeScreen();
    waitForList();

    ASSERT_EQ(screen->cards().size(), std::size(cases));
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(cases[i].title.toStdString());
        const Case& c = cases[i];
        // Found by file name, since the order of the cards is not that of the table.
        CompetitionCard* card = screen->cardFor(files[i]);
        ASSERT_NE(card, nullptr);
        auto* title = card->findChild<ElidedLabel*>(u"cardTitle"_s);
        EXPECT_EQ(title->text(), c.title);
        // The tooltip holds the stored title and not the shown one: for "Без названия" it is
        // empty.
        EXPECT_EQ(title->toolTip(), c.data.title);
        auto* dates = card->findChild<QLabel*>(u"cardDates"_s);
        EXPECT_EQ(dates->text(), c.dates);
        // Comparing the two booleans checks both directions, so a real date in the muted style
        // fails as well.
        EXPECT_EQ(dates->property("plyxRole").toString() == u"muted"_s, c.datesMuted);
        auto* place = card->findChild<ElidedLabel*>(u"cardPlace"_s);
        EXPECT_EQ(place->text(), c.place);
        EXPECT_EQ(place->property("plyxRole").toString() == u"muted"_s, c.placeMuted);
        // A placeholder gets no tooltip, as there is no longer text to reveal.
        EXPECT_EQ(place->toolTip(), c.placeMuted ? QString() : c.place);
        auto* level = card->findChild<Badge*>(u"levelBadge"_s);
        EXPECT_EQ(level->isVisibleTo(card), !c.level.isEmpty());
        EXPECT_EQ(level->text(), c.level);
        auto* badge = card->findChild<Badge*>(u"templateBadge"_s);
        EXPECT_EQ(badge->isVisibleTo(card), !c.badge.isEmpty());
        EXPECT_EQ(badge->text(), c.badge);
    }
    // Cards follow the list's order.
    for (std::size_t i = 0; i < screen->cards().size(); ++i)
        EXPECT_EQ(screen->cards()[i]->fileName(), screen->list()->items[i].fileName);
    EXPECT_FALSE(widget<QWidget>(u"emptyCard"_s)->isVisibleTo(screen.get()));
}

TEST_F(CompetitionsListFixture, LongTitleIsCutButKeptWhole)
{
    // Six repeats of 36 characters, less the last blank, make a title of 215 characters.
    const QString longTitle = QString(u"Очень длинное название соревнования "_s).repeated(6).trimmed();
    addCompetition({longTitle});
    makeScreen();
    waitForList();
    // How much of the title fits depends on its laid out width, so the window has to be shown
    // before the cut can be checked.
    ASSERT_TRUE(host->show());
    auto* title = screen->cards().front()->findChild<ElidedLabel*>(u"cardTitle"_s);
    EXPECT_EQ(title->text(), longTitle);
    EXPECT_EQ(title->toolTip(), longTitle);
    // text() keeps the whole title; shownText() is what is drawn after cutting.
    EXPECT_TRUE(title->shownText().endsWith(u'…'));
    // The card stays inside the window rather than growing with the title.
    EXPECT_LE(screen->cards().front()->width(), host->get()->width());
}

TEST_F(CompetitionsListFixture, BrokenFilesAreListedWithTheirReason)
{
    addCompetition({u"Целое"_s});
    // The extension puts the file among the competitions, but its content cannot be read as one.
    test::writeFile(competitions() + u"/damaged.plyx"_s, QByteArray("not a database at all"));
    makeScreen();
    waitForList();

    // One unreadable file must not stop the others from being listed: it goes into broken, while
    // the good one still gets its card.
    ASSERT_EQ(screen->list()->broken.size(), 1u);
    EXPECT_EQ(screen->cards().size(), 1u);
    auto* card = widget<QWidget>(u"brokenCard"_s);
    EXPECT_TRUE(card->isVisibleTo(screen.get()));
    const auto lines = card->findChildren<QLabel*>(u"brokenFileLine"_s);
    ASSERT_EQ(lines.size(), 1);
    // The reason is taken from the list itself, so the test does not depend on its wording. The
    // next check is needed because an empty reason would pass here.
    EXPECT_EQ(lines[0]->text(), u"damaged.plyx: "_s + screen->list()->broken[0].error);
    EXPECT_FALSE(screen->list()->broken[0].error.isEmpty());

    // Removed from the folder, it leaves the list at the next reload.
    ASSERT_TRUE(QFile::remove(competitions() + u"/damaged.plyx"_s));
    // Unlike the first load, this one is finished when the call returns, so no waiting is needed.
    screen->reload();
    EXPECT_FALSE(card->isVisibleTo(screen.get()));
    // findChildren() would also find labels that are merely hidden, so the old lines must really
    // be gone from the card.
    EXPECT_TRUE(card->findChildren<QLabel*>(u"brokenFileLine"_s).isEmpty());
}

TEST_F(CompetitionsListFixture, FailedListingShowsItsErrorAlone)
{
    const auto denied = fault(u"Permission denied"_s);
    QString expected;
    // The service is first called directly with the same fault to learn the full error text, which
    // the toast must then repeat.
    faulty.inject(test::FaultyFileService::Op::ReadDirectory, denied);
    try {
        storage->listCompetitions();
    } catch (const std::exception& e) {
        expected = errorText(e);
    }
    ASSERT_TRUE(expected.contains(u"Permission denied"_s)) << expected.toStdString();

    makeScreen();
    // Injected again for the screen's own load, which has not run yet when makeScreen() returns.
    faulty.inject(test::FaultyFileService::Op::ReadDirectory, denied);
    // Waits for the attempt and not for a list, since a failed load never provides one.
    waitForLoadAttempt();
    EXPECT_EQ(toasts, (std::vector<Toast>{{expected, ToastKind::Error}}));
    // The list stays without a value instead of becoming empty, so a failure is not mistaken for a
    // folder without competitions.
    EXPECT_FALSE(screen->list().has_value());
    EXPECT_FALSE(widget<QLabel>(u"loadingLabel"_s)->isVisibleTo(screen.get()));
}

// ---- Navigation ---------------------------------------------------------------------------

TEST_F(CompetitionsListFixture, RegistryButtonAsksForTheRegistry)
{
    makeScreen();
    // The button works before the list is loaded. The screen hands the request on, and the fixture
    // counts it.
    click(widget<QPushButton>(u"registryButton"_s));
    EXPECT_EQ(registryRequests, 1);
}

TEST_F(CompetitionsListFixture, CreateFromEachTemplateOpensTheNewFile)
{
    makeScreen();
    waitForList();
    // Goes through the vocabulary's own templates, so a template added there is tested without a
    // change here.
    for (const CompetitionTemplate& t : competitionTemplates()) {
        SCOPED_TRACE(t.id.toStdString());
        // opened keeps growing through the loop, so each pass checks for exactly one more file
        // than before.
        const std::size_t before = opened.size();
        click(widget<QPushButton>(u"newCompetitionButton"_s));
        ASSERT_TRUE(screen->isTemplateDialogOpen());
        QWidget* body = screen->templateDialog()->body();
        ASSERT_NE(body, nullptr);
        // The button is found by its object name, which is "templateButton_" followed by the
        // template's id.
        auto* choice = body->findChild<ChoiceButton*>(u"templateButton_"_s + t.id);
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->findChild<QLabel*>(u"choiceHeading"_s)->text(), t.title);
        EXPECT_EQ(choice->findChild<QLabel*>(u"choiceDescription"_s)->text(), t.description);
        click(choice);
        // The file is created and handed over some time after the click, so the test has to let
        // events run until it arrives.
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == before + 1; }));
        EXPECT_FALSE(screen->isTemplateDialogOpen());
        EXPECT_TRUE(opened.back().isNew);
        // The id is read back from the new file's database, which proves that it was stored and
        // not just passed along.
        EXPECT_EQ(readCompetition(opened.back().file->db()).templateId, t.id);
    }
    EXPECT_TRUE(toasts.empty());
}

TEST_F(CompetitionsListFixture, TemplateDialogCancelCreatesNothing)
{
    makeScreen();
    waitForList();
    click(widget<QPushButton>(u"newCompetitionButton"_s));
    ASSERT_TRUE(screen->isTemplateDialogOpen());
    click(screen->templateDialog()->footer()->findChild<QPushButton*>(u"templateCancelButton"_s));
    EXPECT_FALSE(screen->isTemplateDialogOpen());
    // Creating a file may finish after the click that started it. Running the queued work first
    // keeps the two checks below from passing merely because they came too early.
    test::runQueued();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(QDir(competitions()).entryList(QDir::Files).isEmpty());
}

TEST_F(CompetitionsListFixture, CreateFailureIsReported)
{
    makeScreen();
    waitForList();
    faulty.inject(test::FaultyFileService::Op::Write, fault(u"No space left on device"_s, -1));
    // Called directly, past the dialog, so the outcome can be checked as soon as the call returns.
    screen->createCompetition(u"standard"_s);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, ToastKind::Error);
    // The message is made of a fixed beginning that names the action and the cause from the file
    // system; both parts must reach the user.
    EXPECT_TRUE(toasts[0].message.startsWith(u"Не удалось создать соревнование: "_s));
    EXPECT_TRUE(toasts[0].message.contains(u"No space left on device"_s));
}

TEST_F(CompetitionsListFixture, OpenHandsTheFileOver)
{
    const QString fileName = addCompetition({u"Кубок"_s});
    makeScreen();
    waitForList();
    click(screen->cardFor(fileName)->openButton());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(opened[0].isNew);
    EXPECT_EQ(readCompetition(opened[0].file->db()).title, u"Кубок"_s);
    // While a competition is open, a lock file with the same name plus ".lock" lies next to it.
    // The lock tests below build on this.
    EXPECT_TRUE(QFile::exists(competitions() + u'/' + fileName + u".lock"_s));
    EXPECT_TRUE(toasts.empty());
}

TEST_F(CompetitionsListFixture, EnterOnAFocusedCardButtonActs)
{
    const QString fileName = addCompetition({u"Кубок"_s});
    makeScreen();
    waitForList();
    // Keyboard focus needs a shown window, unlike the tests that use click().
    ASSERT_TRUE(host->show());
    QPushButton* open = screen->cardFor(fileName)->openButton();
    ASSERT_TRUE(test::focusByTab(open));
    // By default a QPushButton outside a dialog answers to Space but not to Enter, so this
    // behaviour has to be provided separately.
    QTest::keyClick(open, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(CompetitionsListFixture, TabWalksTheHeaderThenTheCardsInListOrder)
{
    addCompetition({u"Первое"_s, u"2024-08-01"_s});
    addCompetition({u"Второе"_s, u"2024-07-01"_s});
    makeScreen();
    waitForList();
    ASSERT_TRUE(host->show());
    auto* start = widget<QPushButton>(u"registryButton"_s);
    ASSERT_TRUE(test::focusByTab(start));

    QStringList walked{start->objectName()};
    // Ten steps: the two remaining header buttons and two cards with four buttons each, 2 + 2 * 4.
    for (int i = 0; i < 10; ++i) {
        // The key goes to whichever widget has the focus now, so the walk follows the real tab
        // order, not an assumed one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    const QStringList card = {u"openButton"_s, u"duplicateButton"_s, u"saveCopyButton"_s, u"deleteButton"_s};
    // The buttons have the same object names on both cards, so this comparison shows the sequence
    // but not which card a button belongs to.
    EXPECT_EQ(walked, QStringList({u"registryButton"_s, u"importButton"_s, u"newCompetitionButton"_s}) + card + card);
    // The last stop of the second card belongs to the second card.
    EXPECT_TRUE(screen->cards()[1]->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(CompetitionsListFixture, OpenRefreshesPeopleFromTheRegistryUntilSomethingIsPublished)
{
    // Both passes share the folder and the registry. Each pass therefore makes an athlete with a
    // new id, so that the correction from the first pass cannot reach the second file.
    for (const bool published : {false, true}) {
        SCOPED_TRACE(published ? "published" : "nothing published");
        Athlete athlete;
        athlete.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        athlete.lastName = u"Иванов"_s;
        athlete.firstName = u"Пётр"_s;
        athlete.sex = u"M"_s;
        const QString fileName = addCompetition({u"Кубок"_s}, [&](Database& db) {
            upsertAthlete(db, athlete);
            // A single publication row is what separates the two passes. It is written with plain
            // SQL, and the category is created first because the row refers to it.
            if (published) {
                const CategoryId category = createCategory(db, CategoryKey{u"R4"_s, u"open"_s, u"M"_s});
                db.run(u"INSERT INTO publication (discipline, category_id, kind, status) "
                       u"VALUES ('sprint', ?, 'result', 'preliminary')"_s,
                       {Value(category)});
            }
        });
        // The same id with another surname: the registry now disagrees with the competition file,
        // and opening has to decide which of them wins.
        Athlete corrected = athlete;
        corrected.lastName = u"Иваненко"_s;
        saveRegistryAthlete(registry->db(), corrected, u"2024-05-01T08:00:00.000Z"_s);

        makeScreen();
        waitForList();
        screen->openCompetition(fileName);
        ASSERT_FALSE(opened.empty());
        const auto athletes = listAthletes(opened.back().file->db());
        ASSERT_EQ(athletes.size(), 1u);
        // Before anything is published, the registry's "Иваненко" replaces the name in the file.
        // Once there is a publication, the file keeps "Иванов", so the names stay as they were
        // published.
        EXPECT_EQ(athletes[0].lastName, published ? u"Иванов"_s : u"Иваненко"_s);
    }
}

// ---- Locks ----------------------------------------------------------------------------------

TEST_F(CompetitionsListFixture, LockedByAnotherWindowAsksBeforeForcing)
{
    const QString fileName = addCompetition({u"Кубок"_s});
    // A second storage service with its own owner name works on the same folder and plays the
    // other window.
    auto other = makeStorage(u"other-window"_s);
    other->init();
    // Has to stay open until the end of the test, since its lock is what the screen runs into.
    auto held = other->openCompetition(fileName);
    const QString lock = competitions() + u'/' + fileName + u".lock"_s;
    // Kept to compare byte for byte, which shows below whether the lock was touched.
    const QByteArray otherLock = test::readFile(lock);

    makeScreen();
    waitForList();

    // Refused: nothing opens and the other window keeps its lock.
    dialogs.queueMessageAnswer(u"Отмена"_s);
    click(screen->cardFor(fileName)->openButton());
    ASSERT_EQ(dialogs.messageQuestions().size(), 1u);
    const auto& question = dialogs.messageQuestions()[0];
    EXPECT_EQ(question.message, u"Соревнование уже открыто в другом окне приложения.\n"
                                u"Если предыдущий запуск завершился аварийно, файл можно открыть принудительно."_s);
    EXPECT_EQ(question.title, u"Плайксора"_s);
    EXPECT_EQ(question.buttons, MessageButtons::okCancel(u"Открыть принудительно"_s, u"Отмена"_s));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(test::readFile(lock), otherLock);

    // Forced: opens, and the lock names this window now.
    dialogs.queueMessageAnswer(u"Открыть принудительно"_s);
    click(screen->cardFor(fileName)->openButton());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(opened[0].isNew);
    // Forcing does not just ignore the old lock but writes a new one that contains this window's
    // owner id.
    EXPECT_NE(test::readFile(lock), otherLock);
    EXPECT_TRUE(test::readFile(lock).contains(storage->ownerId().toUtf8()));
    EXPECT_TRUE(toasts.empty());
    // Closed after the checks, so the takeover is tested while the other window still has the file
    // open.
    held->close();
}

TEST_F(CompetitionsListFixture, OpenFailureIsReported)
{
    test::writeFile(competitions() + u"/damaged.plyx"_s, QByteArray("not a database at all"));
    makeScreen();
    waitForList();
    screen->openCompetition(u"damaged.plyx"_s);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, ToastKind::Error);
    EXPECT_TRUE(toasts[0].message.startsWith(u"Не удалось открыть: "_s)) << toasts[0].message.toStdString();
    // A failed opening must not leave a lock behind, or the next try would ask about another
    // window that does not exist.
    EXPECT_FALSE(QFile::exists(competitions() + u"/damaged.plyx.lock"_s));
}

// ---- Duplicate, save a copy, delete ------------------------------------------------------------

TEST_F(CompetitionsListFixture, DuplicateAsksThenAddsACard)
{
    struct Case {
        QString title, shown;
    };
    // The second competition has no title, so the question must use the same placeholder as its
    // card.
    const Case cases[] = {{u"Кубок"_s, u"Кубок"_s}, {{}, u"Без названия"_s}};
    std::vector<QString> files;
    for (const Case& c : cases)
        files.push_back(addCompetition({c.title, u"2024-07-05"_s}));
    makeScreen();
    waitForList();

    // A refused question changes nothing: there are still two cards and no toast.
    dialogs.queueMessageAnswer(u"Отмена"_s);
    click(screen->cardFor(files[0])->duplicateButton());
    EXPECT_EQ(screen->cards().size(), 2u);
    EXPECT_TRUE(toasts.empty());

    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(cases[i].shown.toStdString());
        // Cleared so that the comparison below sees the toast of this pass alone.
        toasts.clear();
        dialogs.queueMessageAnswer(u"Дублировать"_s);
        // The card is looked up by file name in each pass, as its place may change once a copy
        // joins the list.
        click(screen->cardFor(files[i])->duplicateButton());
        const auto& question = dialogs.messageQuestions().back();
        EXPECT_EQ(question.message, u"Создать копию «%1» без результатов?\n"
                                    u"Скопируются зачёты, судьи, команды и составы."_s.arg(cases[i].shown));
        EXPECT_EQ(question.buttons.labels.first(), u"Дублировать"_s);
        // Two originals plus i + 1 copies: 3 cards after the first pass and 4 after the second.
        EXPECT_EQ(screen->cards().size(), 3 + i);
        EXPECT_EQ(toasts, (std::vector<Toast>{{u"Копия создана. Укажите название и даты нового соревнования"_s,
                                               ToastKind::Info}}));
    }
    // A copy is listed but not opened, unlike a competition made from a template.
    EXPECT_TRUE(opened.empty());

    toasts.clear();
    dialogs.queueMessageAnswer(u"Дублировать"_s);
    faulty.inject(test::FaultyFileService::Op::Write, fault(u"No space left on device"_s, -1));
    screen->duplicateCompetition(files[0]);
    // The fault is removed at once, so it cannot affect any later write.
    faulty.clearFaults();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(toasts[0].message.startsWith(u"Не удалось дублировать: "_s)) << toasts[0].message.toStdString();
    // Still the four cards from before: a failed copy leaves no trace in the list.
    EXPECT_EQ(screen->cards().size(), 4u);
}

TEST_F(CompetitionsListFixture, SaveCopyWritesThePickedPath)
{
    // The colon is there on purpose, because the suggested file name below must carry an
    // underscore in its place.
    const QString fileName = addCompetition({u"Кубок: финал"_s, u"2024-07-05"_s});
    makeScreen();
    waitForList();
    const QString target = outside.path() + u"/копия.plyx"_s;

    // No value stands for a cancelled dialog, which must neither write a file nor show a message.
    dialogs.queueSaveAnswer(std::nullopt);
    click(screen->cardFor(fileName)->saveCopyButton());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(toasts.empty());

    dialogs.queueSaveAnswer(target);
    click(screen->cardFor(fileName)->saveCopyButton());
    // The cancelled dialog counts too, so two questions are recorded and back() is the second.
    ASSERT_EQ(dialogs.saveQuestions().size(), 2u);
    const auto& question = dialogs.saveQuestions().back();
    EXPECT_EQ(question.title, u"Сохранить копию соревнования"_s);
    EXPECT_EQ(question.defaultPath, u"2024-07-05 Кубок_ финал.plyx"_s);
    EXPECT_EQ(question.filters, (std::vector<FileFilter>{{u"Соревнование"_s, {u"plyx"_s}}}));
    // The copy must equal the stored file byte for byte.
    EXPECT_EQ(test::readFile(target), test::readFile(competitions() + u'/' + fileName));
    EXPECT_EQ(toasts, (std::vector<Toast>{{u"Копия сохранена"_s, ToastKind::Info}}));
}

TEST_F(CompetitionsListFixture, SaveCopyFailureIsReported)
{
    const QString fileName = addCompetition({u"Кубок"_s});
    makeScreen();
    waitForList();
    dialogs.queueSaveAnswer(outside.path() + u"/копия.plyx"_s);
    // Injected after the competition was added and the list loaded, so the fault hits the writing
    // of the copy and not the preparation.
    faulty.inject(test::FaultyFileService::Op::Write, fault(u"Disk quota exceeded"_s, -1));
    screen->saveCopy(fileName);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, ToastKind::Error);
    EXPECT_TRUE(toasts[0].message.startsWith(u"Не удалось сохранить копию: "_s));
    EXPECT_TRUE(toasts[0].message.contains(u"Disk quota exceeded"_s));
}

TEST_F(CompetitionsListFixture, DeleteAsksThenMovesTheFileToTheRecycleBin)
{
    const QString kept = addCompetition({u"Остаётся"_s, u"2024-08-01"_s});
    const QString gone = addCompetition({u"Кубок"_s, u"2024-07-05"_s});
    makeScreen();
    waitForList();
    ASSERT_TRUE(host->show());
    // The button is destroyed together with its card. QPointer becomes null then, so it can be
    // checked without touching a deleted object.
    QPointer<QPushButton> deleteButton = screen->cardFor(gone)->deleteButton();
    // The focus has to be on the button beforehand, because where it goes after the deletion is
    // part of the test.
    ASSERT_TRUE(test::focusByTab(deleteButton));

    dialogs.queueMessageAnswer(u"Отмена"_s);
    click(deleteButton);
    // After a refusal the file service must not even have been asked to move the file.
    EXPECT_EQ(faulty.count(test::FaultyFileService::Op::MoveToTrash), 0);
    EXPECT_EQ(screen->cards().size(), 2u);

    dialogs.queueMessageAnswer(u"Удалить"_s);
    click(deleteButton);
    const auto& question = dialogs.messageQuestions().back();
    EXPECT_EQ(question.message, u"Удалить «Кубок»?\nФайл будет перемещён в Корзину."_s);
    EXPECT_EQ(question.buttons.labels.first(), u"Удалить"_s);
    // The fixture records what goes to the recycle bin: exactly this one file, with its full path.
    EXPECT_EQ(trashed, QStringList{competitions() + u'/' + gone});
    EXPECT_FALSE(QFile::exists(competitions() + u'/' + gone));
    // The old card is deleted later through the event loop, so the pending deletions are run
    // before the pointer is checked.
    test::flushDeferredDeletes();
    EXPECT_TRUE(deleteButton.isNull());
    ASSERT_EQ(screen->cards().size(), 1u);
    EXPECT_EQ(screen->cards()[0]->fileName(), kept);
    // The keyboard stays on the list: the same button of the card in its place.
    EXPECT_EQ(QApplication::focusWidget(), screen->cards()[0]->deleteButton());
    EXPECT_TRUE(toasts.empty());
}

TEST_F(CompetitionsListFixture, DeleteFailureIsReportedAndTheListReloaded)
{
    const QString fileName = addCompetition({u"Кубок"_s});
    makeScreen();
    waitForList();
    dialogs.queueMessageAnswer(u"Удалить"_s);
    faulty.inject(test::FaultyFileService::Op::MoveToTrash, fault(u"Trash is full"_s));
    screen->deleteCompetition(fileName);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, ToastKind::Error);
    EXPECT_TRUE(toasts[0].message.startsWith(u"Не удалось удалить: "_s));
    EXPECT_TRUE(toasts[0].message.contains(u"Trash is full"_s));
    // The file could not be moved and is still in the folder, so the reloaded list must show its
    // card again.
    EXPECT_EQ(screen->cards().size(), 1u);
}

// ---- Bringing a file in ------------------------------------------------------------------------

TEST_F(CompetitionsListFixture, ImportThenImportAgainOffersToReplace)
{
    // A competition made elsewhere, with one athlete the registry lacks.
    const QString source = outside.path() + u"/чужое.plyx"_s;
    {
        // Made inside the competitions folder with the fixture's helper and then moved out, which
        // leaves the list empty and a proper file to bring in.
        const QString fileName = addCompetition({u"Чужое"_s}, [](Database& db) {
            Athlete a;
            a.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            a.lastName = u"Сидоров"_s;
            a.firstName = u"Иван"_s;
            a.sex = u"M"_s;
            upsertAthlete(db, a);
        });
        ASSERT_TRUE(QFile::rename(competitions() + u'/' + fileName, source));
    }
    makeScreen();
    waitForList();
    ASSERT_TRUE(screen->cards().empty());

    // An empty answer stands for a cancelled file dialog.
    dialogs.queueOpenAnswer({});
    click(widget<QPushButton>(u"importButton"_s));
    EXPECT_TRUE(toasts.empty());

    dialogs.queueOpenAnswer({source});
    click(widget<QPushButton>(u"importButton"_s));
    const auto& question = dialogs.openQuestions().back();
    EXPECT_EQ(question.title, u"Открыть файл соревнования"_s);
    EXPECT_EQ(question.filters, (std::vector<FileFilter>{{u"Соревнование"_s, {u"plyx"_s}}}));
    EXPECT_FALSE(question.allowSeveral);
    EXPECT_FALSE(question.pickDirectory);
    ASSERT_EQ(screen->cards().size(), 1u);
    // Taken from the card, because the stored file need not have the name of the source.
    const QString listed = screen->cards()[0]->fileName();
    // Adding a competition also brings its people into the registry. The numbers come from the
    // file above, with one athlete and no judges.
    EXPECT_EQ(toasts, (std::vector<Toast>{{u"Соревнование добавлено. В справочник добавлено: спортсменов — 1, судей — 0"_s,
                                           ToastKind::Info}}));
    toasts.clear();

    // The same file changed elsewhere: declining keeps the stored one.
    {
        // The file is read into a database, changed and written back as an image. Only the title
        // differs, so it is still recognised as the same competition.
        Database db(test::readFile(source));
        db.run(u"UPDATE competition SET title = 'Чужое, версия 2' WHERE id = 1"_s);
        test::writeFile(source, db.exportImage());
    }
    // Remembered before the question, to prove that declining leaves the stored file as it was.
    const QByteArray stored = test::readFile(competitions() + u'/' + listed);
    // Two dialogs follow each other here: first the choice of the file, then the question whether
    // to replace, so both answers are queued.
    dialogs.queueOpenAnswer({source});
    dialogs.queueMessageAnswer(u"Отмена"_s);
    click(widget<QPushButton>(u"importButton"_s));
    EXPECT_EQ(dialogs.messageQuestions().back().message,
              u"Это соревнование уже есть в списке. Заменить его версией из файла?\n"
              u"Текущая версия сохранится в резервных копиях."_s);
    EXPECT_EQ(dialogs.messageQuestions().back().buttons.labels.first(), u"Заменить"_s);
    EXPECT_EQ(test::readFile(competitions() + u'/' + listed), stored);
    EXPECT_TRUE(toasts.empty());

    dialogs.queueOpenAnswer({source});
    dialogs.queueMessageAnswer(u"Заменить"_s);
    click(widget<QPushButton>(u"importButton"_s));
    EXPECT_EQ(toasts, (std::vector<Toast>{{u"Соревнование заменено версией из файла"_s, ToastKind::Info}}));
    // Still one card: the version from the file takes the place of the stored one and is not added
    // beside it.
    ASSERT_EQ(screen->cards().size(), 1u);
    EXPECT_EQ(screen->cards()[0]->item().title, u"Чужое, версия 2"_s);
}

TEST_F(CompetitionsListFixture, ImportOfAForeignFileIsReported)
{
    const QString source = outside.path() + u"/не-то.plyx"_s;
    // The extension fits the filter, so the refusal must come from reading the content.
    test::writeFile(source, QByteArray("plain text"));
    makeScreen();
    waitForList();
    dialogs.queueOpenAnswer({source});
    screen->importFile();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, ToastKind::Error);
    EXPECT_TRUE(toasts[0].message.startsWith(u"Не удалось открыть файл: "_s)) << toasts[0].message.toStdString();
    // A rejected file must not end up in the list, not even as a broken one with a card.
    EXPECT_TRUE(screen->cards().empty());
}

// ---- Footer ------------------------------------------------------------------------------------

TEST_F(CompetitionsListFixture, FooterLinksOpenInTheBrowser)
{
    const QString version = QCoreApplication::applicationVersion();
    // The version belongs to the whole process. It is changed just while the screen is made and
    // restored at once, so a failing check further down cannot leave it behind.
    QCoreApplication::setApplicationVersion(u"9.8.7"_s);
    makeScreen();
    QCoreApplication::setApplicationVersion(version);
    const QString names[] = {u"documentsLink"_s, u"federationLink"_s, u"rulesLink"_s};
    const QString labels[] = {u"Нормативные документы"_s, u"Официальный сайт Федерации рафтинга России"_s,
                              u"Правила вида спорта «Рафтинг» — приказ Минспорта России от 15 апреля 2022 г. № 349"_s};
    QStringList urls;
    for (int i = 0; i < 3; ++i) {
        auto* link = widget<QLabel>(names[i]);
        // The label holds rich text, so the expected wording is escaped in the same way before it
        // is searched for.
        EXPECT_TRUE(link->text().contains(labels[i].toHtmlEscaped())) << link->text().toStdString();
        // The address is read from the tooltip, so the test does not fix it. It does require that
        // the tooltip shows the address that is opened.
        urls << link->toolTip();
        // The signal is emitted by hand, which avoids having to hit the link's text with the
        // mouse.
        emit link->linkActivated(link->toolTip());
    }
    EXPECT_EQ(shell.openedUrls(), urls);
    // A set drops duplicates, so a size of three means that no two links lead to the same address.
    EXPECT_EQ(QSet<QString>(urls.begin(), urls.end()).size(), 3);

    shell.failNextOpen(u"no browser"_s);
    screen->openLink(urls[0]);
    EXPECT_EQ(toasts, (std::vector<Toast>{{u"Не удалось открыть ссылку: no browser"_s, ToastKind::Error}}));
    // The old version is long restored, so "9.8.7" shows that the label took its text when the
    // screen was made.
    EXPECT_EQ(widget<QLabel>(u"versionLabel"_s)->text(), u"Плайксора 9.8.7"_s);
}

} // namespace
} // namespace plyx::ui
