// Pictures of the controls in both themes, for a person to look at: run
// with PLYXORA_SCREENSHOTS=<folder> and open the PNG files written there.
// Without the variable the test is skipped.

#include "ui/Theme.h"
#include "ui/controls/AutocompleteField.h"
#include "ui/controls/CommitNumberField.h"
#include "ui/controls/DateField.h"
#include "ui/controls/EntityPicker.h"
#include "ui/controls/FormField.h"
#include "ui/controls/IssueList.h"
#include "ui/controls/KeyboardNavigation.h"
#include "ui/controls/ModalDialog.h"

#include "core/vocabulary.h"
#include "UiTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <vector>

namespace plyx::ui {
namespace {

// Builds a card holding the application's form controls, shows it under the light and then the
// dark theme, works it by keyboard and saves a PNG file at several stages. buildForm names some
// controls, and the test finds them again by those names or by type. Order matters within a round,
// because each picture shows what the earlier typing left: first the wrong date and the open
// region list, then the picker's list, last a dialog over the window. The theme belongs to the
// whole application, so it is cleared after the last round.
struct Athlete {
    QString name;
    QString detail;
};

QWidget* buildForm(QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("formCard"));
    card->setProperty("plyxRole", QStringLiteral("card"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);

    auto* heading = new QLabel(QStringLiteral("Карточка спортсмена"), card);
    heading->setProperty("plyxRole", QStringLiteral("heading"));
    column->addWidget(heading);

    auto* fields = new QWidget(card);
    auto* grid = new FormGridLayout(fields);
    auto* lastName = new QLineEdit;
    lastName->setObjectName(QStringLiteral("lastNameEdit"));
    lastName->setText(QStringLiteral("Константинопольская"));
    grid->addWidget(new FormField(QStringLiteral("Фамилия *"), lastName));
    auto* firstName = new QLineEdit;
    firstName->setPlaceholderText(QStringLiteral("Имя полностью"));
    grid->addWidget(new FormField(QStringLiteral("Имя *"), firstName, QStringLiteral("Как в паспорте")));
    auto* birth = new DateField;
    birth->setObjectName(QStringLiteral("birthDateEdit"));
    birth->setValue(QStringLiteral("2007-03-12"));
    grid->addWidget(new FormField(QStringLiteral("Дата рождения *"), birth));
    auto* badDate = new DateField;
    badDate->setObjectName(QStringLiteral("badDateEdit"));
    grid->addWidget(new FormField(QStringLiteral("Дата допуска"), badDate, QStringLiteral("Неверная дата — красная рамка")));
    // The test looks this box up by type alone, so a second combo box added to the card could be
    // pictured instead. The same goes for the number field below.
    auto* rank = new QComboBox;
    rank->addItems({QStringLiteral("Кандидат в мастера спорта"), QStringLiteral("I разряд")});
    grid->addWidget(new FormField(QStringLiteral("Спортивный разряд"), rank));
    auto* region = new AutocompleteField;
    region->setObjectName(QStringLiteral("regionEdit"));
    region->setOptions(federalSubjects());
    grid->addWidget(new FormField(QStringLiteral("Субъект РФ"), region));
    auto* number = new CommitNumberField;
    number->setObjectName(QStringLiteral("numberEdit"));
    number->setValue(17);
    auto* numberRow = new QWidget;
    auto* numberLayout = new QHBoxLayout(numberRow);
    numberLayout->setContentsMargins(0, 0, 0, 0);
    numberLayout->addWidget(number);
    numberLayout->addStretch(1);
    grid->addWidget(new FormField(QStringLiteral("Стартовый номер"), numberRow));
    auto* picker = new EntityPicker;
    picker->setObjectName(QStringLiteral("athletePicker"));
    picker->setPlaceholderText(QStringLiteral("Фамилия для поиска"));
    picker->setSource(
        [](const QString& query) {
            std::vector<Athlete> found;
            for (const Athlete& a : {Athlete{QStringLiteral("Иванов Иван Иванович"), QStringLiteral("2005, КМС, Москва")},
                                     Athlete{QStringLiteral("Иванова Мария Петровна"), QStringLiteral("2007, I, Тверская область")}}) {
                // Matches the start of the full name only, ignoring case: "иван" finds both
                // athletes, "Мария" finds neither, and an empty query finds both.
                if (a.name.startsWith(query, Qt::CaseInsensitive))
                    found.push_back(a);
            }
            return found;
        },
        [](const Athlete& a) { return SuggestionItem(a.name, a.detail); }, [](const Athlete&) {});
    picker->setOnCreate([](const QString&) {});
    grid->addWidget(new FormField(QStringLiteral("Добавить в экипаж"), picker, {}, true));
    column->addWidget(fields);

    auto* issues = new IssueList(card);
    issues->setIssues({
        Issue{IssueLevel::Error, QStringLiteral("Спортсмен уже заявлен в экипаже №3 той же возрастной группы (II.2.6)"),
              std::nullopt, std::nullopt},
        Issue{IssueLevel::Warning, QStringLiteral("В категории меньше трёх экипажей (II.2.4)"), std::nullopt, std::nullopt},
    });
    column->addWidget(issues);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* remove = new QPushButton(QStringLiteral("Удалить"), card);
    remove->setProperty("kind", QStringLiteral("danger"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), card);
    auto* save = new QPushButton(QStringLiteral("Сохранить"), card);
    save->setProperty("kind", QStringLiteral("primary"));
    auto* disabled = new QPushButton(QStringLiteral("Опубликовать"), card);
    disabled->setProperty("kind", QStringLiteral("primary"));
    disabled->setEnabled(false);
    // This list, not the order of creation, sets the order from left to right; the stretch added
    // first pushes the row to the right edge.
    for (QPushButton* b : {remove, cancel, disabled, save})
        buttons->addWidget(b);
    column->addLayout(buttons);
    advanceOnEnter(fields);
    return card;
}

// The window with any open suggestion list painted where it floats.
QImage grabWithPopups(QWidget* window)
{
    // A grab covers the window and its child widgets but no other top-level window, so floating
    // lists have to be painted in separately.
    QImage image = window->grab().toImage();
    QPainter painter(&image);
    // Popups are found through the object tree, so a list counts only if the window is among its
    // ancestors. Its geometry is in screen coordinates: with the window at 100, 50 and the list at
    // 130, 400, it is painted at 30, 350 in the picture.
    for (auto* popup : window->findChildren<SuggestionPopup*>()) {
        if (popup->isVisible())
            painter.drawPixmap(window->mapFromGlobal(popup->geometry().topLeft()), popup->grab());
    }
    return image;
}

TEST(ScreenshotTest, ControlsInBothThemes)
{
    const QString dir = qEnvironmentVariable("PLYXORA_SCREENSHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set PLYXORA_SCREENSHOTS to a folder to write the pictures";
    // Makes missing parent folders too and succeeds when the folder already exists, so a repeated
    // run writes over the same names.
    ASSERT_TRUE(QDir().mkpath(dir));

    for (const Theme theme : {Theme::Light, Theme::Dark}) {
        applyTheme(*qApp, theme);
        const QString name = themeSettingValue(theme);

        test::HostWindow host(QSize(900, 820));
        host.get()->setAutoFillBackground(true);
        host.layout()->setContentsMargins(24, 24, 24, 24);
        QWidget* card = host.add(buildForm(host.get()));
        host.layout()->addStretch(1);
        ASSERT_TRUE(host.show());

        auto* badDate = card->findChild<DateField*>(QStringLiteral("badDateEdit"));
        // Reads as 31 February 2024, a day that does not exist, since that February had 29 days.
        QTest::keyClicks(badDate, QStringLiteral("31022024"));
        auto* region = card->findChild<AutocompleteField*>(QStringLiteral("regionEdit"));
        ASSERT_TRUE(test::focusByTab(region));
        test::typeText(region, QStringLiteral("край"));
        QTest::keyClick(region, Qt::Key_Down);
        ASSERT_TRUE(region->isListShown());
        EXPECT_TRUE(grabWithPopups(host.get()).save(dir + QStringLiteral("/form-autocomplete-") + name + QStringLiteral(".png")));

        // Small controls, three times larger, to judge borders and arrows.
        const QImage form = host.get()->grab().toImage(); // without the floating list
        EXPECT_TRUE(form.save(dir + QStringLiteral("/form-") + name + QStringLiteral(".png")));
        // The box with a margin of 8 on each side. For a box of 300 by 36 this gives 316 by 52;
        // the crop below then starts 175 from its left edge, keeps 140 columns at the arrow's end
        // and becomes 420 by 156, three times larger both ways.
        const QRect combo(card->findChild<QComboBox*>()->mapTo(host.get(), QPoint(-8, -8)),
                          card->findChild<QComboBox*>()->size() + QSize(16, 16));
        const QRect number(card->findChild<CommitNumberField*>()->mapTo(host.get(), QPoint(-8, -8)), QSize(120, 50));
        EXPECT_TRUE(form.copy(combo.right() - 140, combo.top(), 140, combo.height())
                        .scaled(420, combo.height() * 3)
                        .save(dir + QStringLiteral("/detail-combo-") + name + QStringLiteral(".png")));
        // The target size must stay three times the 120 by 50 crop in both directions, because
        // scaled() stretches freely and would distort the field.
        EXPECT_TRUE(form.copy(number).scaled(360, 150).save(dir + QStringLiteral("/detail-number-") + name +
                                                             QStringLiteral(".png")));

        auto* picker = card->findChild<EntityPicker*>(QStringLiteral("athletePicker"));
        ASSERT_TRUE(test::focusByTab(picker));
        test::typeText(picker, QStringLiteral("Иван"));
        ASSERT_TRUE(picker->isListShown());
        EXPECT_TRUE(grabWithPopups(host.get()).save(dir + QStringLiteral("/form-picker-") + name + QStringLiteral(".png")));

        // Lives on the stack with the host window as parent, so it must stay declared after host:
        // it is then destroyed first and removes itself from its parent, which would otherwise
        // delete it.
        ModalDialog dialog(host.get());
        dialog.setTitle(QStringLiteral("Новый спортсмен"));
        // The factory captures nothing and makes new widgets on each call, so calls share no
        // state. The save button is handed over twice, in the button list and as the last member.
        dialog.setContentFactory([] {
            auto* body = new QWidget;
            auto* grid = new FormGridLayout(body);
            grid->addWidget(new FormField(QStringLiteral("Фамилия *"), new QLineEdit));
            grid->addWidget(new FormField(QStringLiteral("Имя *"), new QLineEdit));
            grid->addWidget(new FormField(QStringLiteral("Отчество"), new QLineEdit));
            grid->addWidget(new FormField(QStringLiteral("Дата рождения *"), new DateField));
            grid->addWidget(new FormField(QStringLiteral("Примечание"), new QLineEdit,
                                          QStringLiteral("Видно только секретарю"), true));
            auto* cancel = new QPushButton(QStringLiteral("Отмена"));
            auto* save = new QPushButton(QStringLiteral("Сохранить"));
            save->setProperty("kind", QStringLiteral("primary"));
            return ModalDialog::Content{body, {cancel, save}, save};
        });
        dialog.setOpen(true);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // The dialog is a window of its own and missing from the host's picture, so it is grabbed
        // apart and painted at its place, without the system's title bar or frame.
        QImage composed = host.get()->grab().toImage();
        {
            QPainter painter(&composed);
            painter.drawPixmap(host.get()->mapFromGlobal(dialog.geometry().topLeft()), dialog.grab());
        }
        EXPECT_TRUE(composed.save(dir + QStringLiteral("/modal-") + name + QStringLiteral(".png")));
        dialog.setOpen(false);
        // Runs the deletions queued with deleteLater while the host still exists, so none carries
        // over into the next round.
        test::flushDeferredDeletes();
    }
    // Both settings are application-wide and would otherwise reach later tests in the same
    // process.
    qApp->setStyleSheet(QString());
    QApplication::setPalette(QPalette());
}

} // namespace
} // namespace plyx::ui
