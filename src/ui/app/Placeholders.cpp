/*
 * Builds a simple page for a screen: a card with a heading, the competition's title if it can be
 * read, a note, and a row of buttons that call the navigation callbacks. One switch picks the
 * heading and another the buttons, both by the screen's name. The title is read once while the
 * page is built, so a later change shows only on a new page. The callbacks are copied into the
 * button connections, so the Navigation passed in need not outlive the call.
 */
#include "ui/app/Placeholders.h"

#include "core/entities.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace plyx::ui {
namespace {

QString titleOf(const Screen& screen)
{
    switch (screen.name) {
    case ScreenName::Wizard:
        return QStringLiteral("Новое соревнование");
    case ScreenName::Dashboard:
        return QStringLiteral("Соревнование");
    case ScreenName::Reports:
        return QStringLiteral("Отчёты");
    case ScreenName::ChiefReport:
        return QStringLiteral("Отчёт главного судьи");
    case ScreenName::JudgeCertificates:
        return QStringLiteral("Сертификаты судей");
    case ScreenName::Discipline:
        return disciplineLabel(screen.disciplineId);
    // The list, registry and closing screens fall back to their identifier text, e.g. "registry".
    default:
        return screenNameText(screen.name);
    }
}

// The competition's title as a subtitle; a file that cannot be read shows none.
QString competitionTitle(const Screen& screen)
{
    if (!screen.file)
        return {};
    // The subtitle is optional, so a failed read must not escape and stop the whole page from
    // being built.
    try {
        const QString title = readCompetition(screen.file->db()).title;
        // An unnamed competition still gets a subtitle; an empty result therefore means no file or
        // a failed read.
        return title.isEmpty() ? QStringLiteral("Без названия") : title;
    } catch (const std::exception&) {
        return {};
    }
}

QPushButton* addButton(QLayout* layout, QWidget* parent, const QString& text, const QString& objectName,
                       const std::function<void()>& onClick, bool primary = false)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    if (primary)
        button->setProperty("kind", QStringLiteral("primary"));
    // The callback is captured by value because callers may pass a temporary. Using the parent as
    // context ends the connection when the parent goes. Calling an empty std::function would
    // throw, so it is tested on each click and an unset one does nothing.
    QObject::connect(button, &QPushButton::clicked, parent, [onClick] {
        if (onClick)
            onClick();
    });
    layout->addWidget(button);
    return button;
}

} // namespace

// The page belongs to `parent`, or to the caller when that is null; the widgets and layouts inside
// go with the page.
QWidget* placeholderScreen(const Screen& screen, const Navigation& nav, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("placeholderScreen"));
    page->setProperty("screenName", screenNameText(screen.name));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(32, 28, 32, 28);

    auto* card = new QWidget(page);
    card->setObjectName(QStringLiteral("placeholderCard"));
    card->setProperty("plyxRole", QStringLiteral("card"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setMaximumWidth(880);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(12);

    auto* title = new QLabel(titleOf(screen), card);
    title->setObjectName(QStringLiteral("placeholderTitleLabel"));
    title->setProperty("plyxRole", QStringLiteral("heading"));
    column->addWidget(title);
    const QString subtitle = competitionTitle(screen);
    if (!subtitle.isEmpty()) {
        auto* label = new QLabel(subtitle, card);
        label->setObjectName(QStringLiteral("placeholderSubtitleLabel"));
        label->setProperty("plyxRole", QStringLiteral("muted"));
        label->setWordWrap(true);
        column->addWidget(label);
    }
    auto* note = new QLabel(QStringLiteral("Этот раздел появится в следующей версии."), card);
    note->setProperty("plyxRole", QStringLiteral("hint"));
    column->addWidget(note);
    column->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The buttons match what nextScreen() accepts from the same screen: Reports, for example, gets
    // back, chief report and judge certificates. A button added here needs its case there too, or
    // its request is ignored.
    switch (screen.name) {
    case ScreenName::Wizard:
        addButton(buttons, card, QStringLiteral("Готово"), QStringLiteral("finishWizardButton"), nav.wizardFinished,
                  true);
        break;
    case ScreenName::Dashboard:
        for (const Discipline& d : disciplines()) {
            addButton(buttons, card, d.label, QStringLiteral("openDiscipline_%1Button").arg(d.id),
                      [open = nav.disciplineOpened, id = d.id] {
                          // addButton() wants a callback without arguments, so this one carries
                          // the id. It must test `open` itself: the wrapping lambda is never
                          // empty, so the test in addButton() would always pass.
                          if (open)
                              open(id);
                      });
        }
        addButton(buttons, card, QStringLiteral("Отчёты"), QStringLiteral("openReportsButton"), nav.reportsOpened,
                  true);
        break;
    case ScreenName::Reports:
        addButton(buttons, card, QStringLiteral("← Назад"), QStringLiteral("backButton"), nav.back);
        addButton(buttons, card, QStringLiteral("Отчёт главного судьи"), QStringLiteral("openChiefReportButton"),
                  nav.chiefReportOpened);
        addButton(buttons, card, QStringLiteral("Сертификаты судей"), QStringLiteral("openJudgeCertificatesButton"),
                  nav.judgeCertificatesOpened);
        break;
    case ScreenName::ChiefReport:
    case ScreenName::JudgeCertificates:
    case ScreenName::Discipline:
        addButton(buttons, card, QStringLiteral("← Назад"), QStringLiteral("backButton"), nav.back);
        break;
    default:
        break;
    }
    // Takes the spare width, which keeps the buttons together at the left.
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Centred by stretches so every placeholder card has the same width.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The card gets 100 of 102 shares until it reaches its maximum of 880; the rest is split
    // between the sides. In a row 1200 wide that leaves about 160 on each side.
    row->addWidget(card, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    return page;
}

} // namespace plyx::ui
