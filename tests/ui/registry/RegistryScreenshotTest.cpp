// A tour of the registry screen in both themes, for a person to look at: run
// with PLYXORA_SCREENSHOTS=<folder> and open the PNG files written there.
// Without the variable the test is skipped.
//
// Pictures: the empty registry; 5,000 athletes with a filter chosen, sorted
// by club, two ticked; the same in a narrow window; the merge dialog over two
// records of one person; a long name in its row and in the edit form; the
// judges' tab.

#include "core/entities.h"
#include "core/text.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "data/Registry.h"
#include "db/Database.h"
#include "host/AccessRule.h"
#include "host/QtFileService.h"
#include "ui/app/AppRoot.h"
#include "ui/app/MainWindow.h"
#include "ui/app/ToastStack.h"
#include "ui/screens/crews/AthleteForm.h"
#include "ui/screens/registry/AthletesTab.h"
#include "ui/screens/registry/JudgesTab.h"
#include "ui/screens/registry/MergeDialog.h"
#include "ui/screens/registry/RegistryScreen.h"
#include "ui/screens/registry/RegistryTableModel.h"
#include "ui/screens/registry/RegistryTableView.h"

#include "ui/ScreenshotSupport.h"
#include "ui/UiTestSupport.h"
#include "support/FakeDialogService.h"
#include "support/FakeShellService.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QTabBar>
#include <QTemporaryDir>

#include <random>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

// Builds a repeatable registry of generated people and drives the real main window over it,
// grabbing what is painted. The test body runs the same steps once per theme: it clears both
// tables, opens the registry screen, fills the database behind it with fillRegistry, then filters,
// sorts, ticks, searches and opens dialogs. The steps depend on each other, since filters, search
// text and window size carry over from one picture to the next until a later step resets them. The
// special records have fixed ids, which the steps use to reach them among the random ones. The
// fixture's helpers let queued work finish, so a picture shows the settled state.
constexpr int kAthletes = 5000;
const QString kStamp = u"2026-05-01T09:00:00.000Z"_s;

// Surnames in their masculine form; women's take "-а" / "-ая".
const QStringList kLastNames = {
    u"Иванов"_s,     u"Смирнов"_s,   u"Кузнецов"_s,  u"Попов"_s,      u"Васильев"_s,  u"Петров"_s,
    u"Соколов"_s,    u"Михайлов"_s,  u"Новиков"_s,   u"Фёдоров"_s,    u"Морозов"_s,   u"Волков"_s,
    u"Алексеев"_s,   u"Лебедев"_s,   u"Семёнов"_s,   u"Егоров"_s,     u"Павлов"_s,    u"Козлов"_s,
    u"Степанов"_s,   u"Николаев"_s,  u"Орлов"_s,     u"Андреев"_s,    u"Макаров"_s,   u"Никитин"_s,
    u"Захаров"_s,    u"Зайцев"_s,    u"Соловьёв"_s,  u"Борисов"_s,    u"Яковлев"_s,   u"Григорьев"_s,
    u"Ёлкин"_s,      u"Воробьёв"_s,  u"Сергеев"_s,   u"Кузьмин"_s,    u"Фролов"_s,    u"Александров"_s,
    u"Королёв"_s,    u"Гусев"_s,     u"Киселёв"_s,   u"Ильин"_s,      u"Максимов"_s,  u"Поляков"_s,
    u"Сорокин"_s,    u"Виноградов"_s, u"Ковалёв"_s,  u"Белов"_s,      u"Медведев"_s,  u"Антонов"_s,
    u"Тарасов"_s,    u"Жуков"_s,     u"Баранов"_s,   u"Филиппов"_s,   u"Комаров"_s,   u"Давыдов"_s,
    u"Беляев"_s,     u"Герасимов"_s, u"Богданов"_s,  u"Осипов"_s,     u"Сидоров"_s,   u"Матвеев"_s,
    u"Римский-Корсаков"_s, u"Петров-Водкин"_s, u"Мамин-Сибиряк"_s, u"Рождественский"_s, u"Преображенский"_s,
};
const QStringList kMenNames = {u"Александр"_s, u"Алексей"_s, u"Андрей"_s, u"Артём"_s, u"Владимир"_s,
                               u"Дмитрий"_s,   u"Евгений"_s, u"Иван"_s,   u"Игорь"_s, u"Кирилл"_s,
                               u"Максим"_s,    u"Михаил"_s,  u"Никита"_s, u"Олег"_s,  u"Павел"_s,
                               u"Роман"_s,     u"Сергей"_s,  u"Фёдор"_s,  u"Юрий"_s,  u"Ярослав"_s};
const QStringList kWomenNames = {u"Анна"_s,    u"Алёна"_s,    u"Дарья"_s,    u"Екатерина"_s, u"Елена"_s,
                                 u"Ксения"_s,  u"Мария"_s,    u"Наталья"_s,  u"Ольга"_s,     u"Полина"_s,
                                 u"Светлана"_s, u"Софья"_s,   u"Татьяна"_s,  u"Юлия"_s,      u"Виктория"_s};
// Patronymics as (his, hers).
const std::vector<std::pair<QString, QString>> kPatronymics = {
    {u"Александрович"_s, u"Александровна"_s}, {u"Алексеевич"_s, u"Алексеевна"_s},
    {u"Андреевич"_s, u"Андреевна"_s},         {u"Викторович"_s, u"Викторовна"_s},
    {u"Владимирович"_s, u"Владимировна"_s},   {u"Дмитриевич"_s, u"Дмитриевна"_s},
    {u"Иванович"_s, u"Ивановна"_s},           {u"Михайлович"_s, u"Михайловна"_s},
    {u"Николаевич"_s, u"Николаевна"_s},       {u"Петрович"_s, u"Петровна"_s},
    {u"Сергеевич"_s, u"Сергеевна"_s},         {u"Юрьевич"_s, u"Юрьевна"_s},
    {u"Олегович"_s, u"Олеговна"_s},           {u"Павлович"_s, u"Павловна"_s},
};
// Region, then the districts and clubs that go with it.
struct Place {
    QString region;
    QStringList districts;
    QStringList clubs;
};
const std::vector<Place> kPlaces = {
    {u"Республика Алтай"_s, {u"Горно-Алтайск"_s, u"Чемальский район"_s, u"Усть-Коксинский район"_s},
     {u"Алтай-Рафт"_s, u"Катунь"_s, u"СШОР по гребным видам спорта Республики Алтай"_s}},
    {u"Алтайский край"_s, {u"Барнаул"_s, u"Бийск"_s}, {u"Бурлак"_s, u"Бирюза"_s, u"Клуб водного туризма «Сибирь»"_s}},
    {u"Москва"_s, {}, {u"Вымпел"_s, u"ЦСКА"_s, u"Динамо"_s, u"МГУ"_s}},
    {u"Санкт-Петербург"_s, {}, {u"Нева-Рафт"_s, u"Балтика"_s}},
    {u"Республика Карелия"_s, {u"Петрозаводск"_s, u"Кондопога"_s}, {u"Шуя"_s, u"Онего"_s}},
    {u"Свердловская область"_s, {u"Екатеринбург"_s, u"Нижний Тагил"_s}, {u"Чусовая"_s, u"Урал-Рафт"_s}},
    {u"Республика Адыгея"_s, {u"Майкоп"_s, u"Каменномостский"_s}, {u"Белая вода"_s, u"Адыгея-Рафт"_s}},
    {u"Ханты-Мансийский автономный округ — Югра"_s, {u"Ханты-Мансийск"_s, u"Сургут"_s}, {u"Югра"_s}},
    {u"Красноярский край"_s, {u"Красноярск"_s, u"Дивногорск"_s}, {u"Енисей"_s, u"Мана"_s}},
    {u"Республика Башкортостан"_s, {u"Уфа"_s, u"Белорецк"_s}, {u"Агидель"_s, u"Инзер"_s}},
    {u"Кабардино-Балкарская Республика"_s, {u"Нальчик"_s}, {u"Черек"_s}},
    {u"Мурманская область"_s, {u"Кировск"_s}, {u"Хибины"_s}},
};

// Turns a surname from kLastNames into its feminine form by its ending. "Рождественский" loses two
// letters and gains "ая", giving "Рождественская". Surnames whose ending is not handled come back
// unchanged.
QString feminine(const QString& surname)
{
    if (surname.endsWith(u"ский"_s))
        return surname.chopped(2) + u"ая"_s;
    // Each half of a hyphenated surname is declined separately: "Римский-Корсаков" becomes
    // "Римская-Корсакова", while "Мамин-Сибиряк" becomes "Мамина-Сибиряк" because "Сибиряк"
    // matches no ending.
    QStringList parts = surname.split(u'-');
    for (QString& part : parts) {
        if (part.endsWith(u"ов"_s) || part.endsWith(u"ев"_s) || part.endsWith(u"ёв"_s) || part.endsWith(u"ин"_s))
            part += u'а';
        else if (part.endsWith(u"ий"_s))
            part = part.chopped(2) + u"ая"_s;
    }
    return parts.join(u'-');
}

// Takes exactly one number from the generator for either sex, so the choice of form does not shift
// the random sequence that follows.
QString patronymic(std::mt19937& rng, bool woman)
{
    const auto& [his, hers] = kPatronymics[rng() % kPatronymics.size()];
    return woman ? hers : his;
}

// 5,000 athletes and 40 judges, written in one transaction with plain
// inserts (the registry's save per record would dominate the tour's time),
// plus the long names and the pair of one woman entered twice.
void fillRegistry(Database& db)
{
    // A fixed seed gives both themes and repeated runs the same sequence, so their pictures can be
    // compared. Adding or removing a draw anywhere below changes all the records generated after
    // it.
    std::mt19937 rng(20260501);
    // The list must not be empty, as the remainder would then divide by zero. Moscow and Saint
    // Petersburg have no districts, which is why callers test districts first; the club lists in
    // kPlaces all have entries.
    const auto pick = [&](const QStringList& list) { return list[static_cast<qsizetype>(rng() % list.size())]; };
    const QStringList& ranks = sportRanks();
    const QStringList& categories = judgeCategories();
    // The thirteen columns and the values bound in insert must stay in the same order. A raw
    // insert has to supply search_key and updated_at itself.
    const QString athleteSql = u"INSERT INTO athlete (id, last_name, first_name, middle_name, sex, birth_date, "
                               u"country, region, district, club, sport_rank, search_key, updated_at) "
                               u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    const auto insert = [&](const Athlete& a) {
        // A missing birth date is bound as a default Value instead of an empty string. The search
        // key is worked out from the full name, so it must be computed after all the name parts
        // are set.
        db.run(athleteSql, {a.id, a.lastName, a.firstName, a.middleName, a.sex,
                            a.birthDate.isEmpty() ? Value() : Value(a.birthDate), a.country, a.region, a.district,
                            a.club, a.sportRank, searchKey(fullName(a)), kStamp});
    };
    db.transaction([&] {
        for (int i = 0; i < kAthletes; ++i) {
            Athlete a;
            a.id = u"athlete-%1"_s.arg(i);
            // About one athlete in three is a woman. The flag then decides the surname's form, the
            // list of first names, the patronymic and the stored sex, so that they agree.
            const bool woman = rng() % 3 == 0;
            const QString surname = pick(kLastNames);
            a.lastName = woman ? feminine(surname) : surname;
            a.firstName = pick(woman ? kWomenNames : kMenNames);
            // Roughly one athlete in eight has no patronymic, which puts shorter names among the
            // full ones.
            a.middleName = rng() % 8 == 0 ? QString() : patronymic(rng, woman);
            a.sex = woman ? u"F"_s : u"M"_s;
            // About one in twelve has no birth date. The others get a year from 1975 to 2012 and a
            // day no higher than 28, which exists in every month. Month and day are padded to two
            // digits, as in "1998-03-07".
            if (rng() % 12 != 0) {
                a.birthDate = u"%1-%2-%3"_s.arg(1975 + static_cast<int>(rng() % 38))
                                  .arg(1 + static_cast<int>(rng() % 12), 2, 10, QChar(u'0'))
                                  .arg(1 + static_cast<int>(rng() % 28), 2, 10, QChar(u'0'));
            }
            // Of twenty equally likely values, 0 and 1 give a foreign athlete without a region,
            // and 1 also leaves the club empty. The other eighteen take a place from kPlaces and
            // leave the country at its default.
            const int roll = static_cast<int>(rng() % 20);
            if (roll == 0) {
                a.country = u"Казахстан"_s;
                a.district = u"Усть-Каменогорск"_s;
                a.club = u"Иртыш"_s;
            } else if (roll == 1) {
                a.country = u"Беларусь"_s;
                a.district = u"Минск"_s;
            } else {
                const Place& place = kPlaces[rng() % kPlaces.size()];
                a.region = place.region;
                // The emptiness test comes first so that pick never sees an empty list. Where
                // districts exist, about a quarter of the athletes still get none.
                if (!place.districts.isEmpty() && rng() % 4 != 0)
                    a.district = pick(place.districts);
                if (rng() % 7 != 0)
                    a.club = pick(place.clubs);
            }
            // Ranks are rarer the stronger they are.
            const std::size_t rank = std::min<std::size_t>(ranks.size() - 1, ranks.size() - 1 - rng() % 7 - rng() % 4);
            a.sportRank = ranks[static_cast<qsizetype>(rank)];
            insert(a);
        }
        // Long values in the name, region and club together, to show how the row and the form cope
        // with width. The club belongs to another region in kPlaces; only its length matters here.
        Athlete longName;
        longName.id = u"long-name"_s;
        longName.lastName = u"Константинопольский-Преображенский"_s;
        longName.firstName = u"Александр"_s;
        longName.middleName = u"Вячеславович"_s;
        longName.sex = u"M"_s;
        longName.birthDate = u"2001-11-23"_s;
        longName.region = u"Ханты-Мансийский автономный округ — Югра"_s;
        longName.district = u"Ханты-Мансийск"_s;
        longName.club = u"СШОР по гребным видам спорта Республики Алтай"_s;
        longName.sportRank = u"МСМК"_s;
        insert(longName);
        Athlete twin;
        twin.id = u"twin-full"_s;
        twin.lastName = u"Рождественская"_s;
        twin.firstName = u"Алёна"_s;
        twin.middleName = u"Викторовна"_s;
        twin.sex = u"F"_s;
        twin.birthDate = u"2004-06-12"_s;
        twin.region = u"Алтайский край"_s;
        twin.district = u"Бийск"_s;
        twin.club = u"Бурлак"_s;
        twin.sportRank = u"КМС"_s;
        insert(twin);
        // The same object is reused, so first name, sex and region carry over from the full
        // record. The second record then lacks the patronymic, birth date, district and club and
        // has another rank, which gives the merge dialog both equal and differing fields.
        twin.id = u"twin-short"_s;
        twin.lastName = u"Рождественская"_s;
        twin.middleName.clear();
        twin.birthDate.clear();
        twin.district.clear();
        twin.club.clear();
        twin.sportRank = u"I"_s;
        insert(twin);

        // Judges go through the registry's own save, inside the same transaction. The tour later
        // expects exactly these 40.
        for (int i = 0; i < 40; ++i) {
            Judge j;
            j.id = u"judge-%1"_s.arg(i);
            j.lastName = pick(kLastNames);
            j.firstName = pick(kMenNames);
            j.middleName = patronymic(rng, false);
            const Place& place = kPlaces[rng() % kPlaces.size()];
            j.region = place.region;
            if (!place.districts.isEmpty())
                j.district = pick(place.districts);
            j.judgeCategory = categories[static_cast<qsizetype>(rng() % categories.size())];
            saveRegistryJudge(db, j, kStamp);
        }
    });
}

// Holds the output folder and the helpers that operate widgets and write pictures. The fatal
// checks inside the helpers end only the helper, not the test that called it.
class RegistryScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = qEnvironmentVariable("PLYXORA_SCREENSHOTS");
        // The skip returns from SetUp at once and keeps the test body from running, so no folder
        // is created.
        if (dir.isEmpty())
            GTEST_SKIP() << "set PLYXORA_SCREENSHOTS to a folder to write the pictures";
        ASSERT_TRUE(QDir().mkpath(dir));
    }

    void TearDown() override
    {
        // TearDown is called even after a skip, when there is nothing to undo.
        if (dir.isEmpty())
            return;
        test::flushDeferredDeletes();
        // Style sheet and palette belong to the application and outlive the window, so they are
        // put back to the defaults for the tests that run later in the same process.
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
    }

    // Queued updates run first, otherwise the picture could show the state before the last action.
    // A failed write is recorded without stopping, so the remaining pictures are still made.
    void save(QWidget* window, const QString& name)
    {
        test::runQueued();
        EXPECT_TRUE(window->grab().save(dir + u'/' + name + u".png"_s)) << name.toStdString();
        test::expectInterfaceFont(window, name);
    }

    // A dialog is a window of its own: drawn over the window's picture.
    void saveWithDialog(QWidget* window, QWidget* dialog, const QString& name)
    {
        test::runQueued();
        QImage composed = window->grab().toImage();
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&composed);
            // The dialog's geometry is in screen coordinates and must be converted to the window's
            // own. With the window at (100, 80) and the dialog at (400, 300), it is drawn at (300,
            // 220).
            painter.drawPixmap(window->mapFromGlobal(dialog->geometry().topLeft()), dialog->grab());
        }
        EXPECT_TRUE(composed.save(dir + u'/' + name + u".png"_s)) << name.toStdString();
        test::expectInterfaceFont(dialog, name);
    }

    // Finds a button by object name and requires it to be visible before pressing it. Deferred
    // deletions are flushed afterwards because a click may replace the screen; pointers into the
    // previous screen should not be used after this call.
    static void click(QWidget* root, const QString& name)
    {
        auto* button = root->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isVisible()) << name.toStdString();
        button->click();
        test::flushDeferredDeletes();
        test::runQueued();
    }

    // Looks the entry up by its exact text, so a missing or renamed entry fails here and not later
    // as an unexplained picture.
    static void choose(QComboBox* combo, const QString& text)
    {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        test::runQueued();
    }

    // Clicks the middle of the row's first cell with a real mouse event. It does not scroll, so
    // the row must already be in view; the tour ticks rows near the top or after a search.
    static void tick(RegistryTab* tab, const QString& id)
    {
        const int row = tab->model()->rowOf(id);
        ASSERT_GE(row, 0) << id.toStdString();
        RegistryTableView* table = tab->table();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, 0)).center());
    }

    // Empty means the variable was not set and the test is skipped.
    QString dir;
};

TEST_F(RegistryScreenshotTest, RegistryTourInBothThemes)
{
    test::TempHome home;
    QTemporaryDir settings;
    auto rule = std::make_shared<AccessRule>();
    QtFileService files(rule);
    test::FakeDialogService dialogs(rule);
    test::FakeShellService shell;
    // Only addresses are passed on, so the services are declared outside the loop and outlive both
    // windows.
    const HostServices host{&files, &dialogs, &shell};

    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        // Added to each file name, so the second theme does not overwrite the pictures of the
        // first.
        const QString suffix = u'-' + themeSettingValue(theme);
        AppRoot::Options options;
        options.settingsFile = settings.filePath(u"settings.ini"_s);
        MainWindow window(host, options);
        AppRoot* root = window.root();
        root->setTheme(theme);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        Database& db = root->context().registry.db();
        // Both passes share one home folder, so records left by the first could otherwise appear
        // in the second's empty picture and spoil its count.
        db.transaction([&] {
            db.run(u"DELETE FROM athlete"_s);
            db.run(u"DELETE FROM judge"_s);
        });

        click(root, u"registryButton"_s);
        auto* screen = qobject_cast<RegistryScreen*>(root->screenWidget());
        ASSERT_NE(screen, nullptr);
        save(&window, u"registry-empty"_s + suffix);
        screen->showTab(RegistryScreen::Tab::Judges);
        save(&window, u"registry-judges-empty"_s + suffix);
        screen->showTab(RegistryScreen::Tab::Athletes);

        // The registry fills while the screen is shown, as after an import.
        fillRegistry(db);
        test::runQueued();
        AthletesTab* athletes = screen->athletesTab();
        // The extra three are the long name and the two records of one woman. The check also shows
        // that the open screen noticed rows written directly to the database.
        ASSERT_EQ(athletes->recordCount(), kAthletes + 3);
        save(&window, u"registry-athletes"_s + suffix);

        choose(athletes->filterCombo(AthletesTab::RegionFilter), u"Алтайский край"_s);
        choose(athletes->filterCombo(AthletesTab::SexFilter), u"Женский"_s);
        athletes->sortBy(AthletesTab::ClubField);
        test::runQueued();
        RegistryTableModel* model = athletes->model();
        // Rows 1 and 2 are used below. About 125 generated women are expected here (5,000 × 1/3 ×
        // 18/20 × 1/12), plus the two fixed records.
        ASSERT_GT(model->rowCount(), 3);
        tick(athletes, model->row(1).id);
        tick(athletes, model->row(2).id);
        athletes->table()->setCurrentIndex(model->index(2, 1));
        save(&window, u"registry-athletes-filtered"_s + suffix);

        window.resize(1024, 640);
        save(&window, u"registry-athletes-narrow"_s + suffix);
        // Restores the usual size, so that only one picture is narrow.
        window.resize(MainWindow::kInitialWidth, MainWindow::kInitialHeight);

        // One woman entered twice: found by the search, both ticked, merged.
        athletes->resetButton()->click();
        test::runQueued();
        screen->searchEdit()->setText(u"рождественская ал"_s);
        test::runQueued();
        // Ticked by id because the search can also list generated women with the same surname and
        // first name.
        tick(athletes, u"twin-full"_s);
        tick(athletes, u"twin-short"_s);
        // Clicking a disabled button does nothing, so a failed selection is caught here and not as
        // a dialog that never opened.
        ASSERT_TRUE(athletes->mergeButton()->isEnabled());
        athletes->mergeButton()->click();
        MergeDialog* merge = athletes->mergeDialog();
        ASSERT_TRUE(merge->isOpen());
        // The dialog must be on the screen before its position is used to compose the picture.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(merge));
        saveWithDialog(&window, merge, u"registry-merge"_s + suffix);
        // Closed without confirming the merge, so both records stay in the registry.
        merge->setOpen(false);
        test::runQueued();

        // The long name in its row and its edit form.
        screen->searchEdit()->setText(u"константинопольский"_s);
        test::runQueued();
        save(&window, u"registry-long-name"_s + suffix);
        athletes->openEdit(u"long-name"_s);
        AthleteForm* form = athletes->editForm();
        ASSERT_TRUE(form->isOpen());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        saveWithDialog(&window, form, u"registry-edit-form"_s + suffix);
        form->setOpen(false);
        test::runQueued();

        // The search field belongs to the screen, not to one tab, so the athlete's name is removed
        // before the judges are shown.
        screen->searchEdit()->clear();
        screen->showTab(RegistryScreen::Tab::Judges);
        JudgesTab* judges = screen->judgesTab();
        ASSERT_EQ(judges->recordCount(), 40);
        judges->sortBy(JudgesTab::CategoryField);
        test::runQueued();
        save(&window, u"registry-judges"_s + suffix);

        // Leaves the registry through its own button before the window closes and the next theme
        // builds a new one.
        click(root, u"backToListButton"_s);
        window.close();
    }
}

} // namespace
} // namespace plyx::ui
