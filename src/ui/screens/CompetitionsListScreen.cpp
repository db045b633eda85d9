/*
 * Shows the stored competitions as a grid of cards and carries out what the user does with them.
 * Storage is read in reload(), which keeps the result in m_list; applyList() then brings the
 * widgets into line with it, reusing cards by file name. Card buttons call back into the action
 * methods, which ask for confirmation where needed, call storage, report through the context and,
 * where the list may have changed, run reload() again. Opening or creating hands the file to the
 * opened callback, after which the screen may no longer exist.
 */
#include "ui/screens/CompetitionsListScreen.h"

#include "core/entities.h"
#include "data/Locks.h"
#include "data/Registry.h"
#include "db/FileIdentity.h"
#include "host/DialogService.h"
#include "host/HostServices.h"
#include "host/ShellService.h"
#include "ui/Refresh.h"
#include "ui/controls/ConfirmAction.h"
#include "ui/screens/CompetitionCard.h"
#include "ui/screens/TemplateDialog.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

// Addresses of the footer links; a build may set its own through compile
// definitions of the same names.
#ifndef PLYX_LINK_DOCUMENTS
#define PLYX_LINK_DOCUMENTS "https://raftrussia.ru/documents/"
#endif
#ifndef PLYX_LINK_FEDERATION
// buildFooter() wraps these macros in QStringLiteral, so a replacement must be a quoted string
// literal.
#define PLYX_LINK_FEDERATION "https://raftrussia.ru/"
#endif
#ifndef PLYX_LINK_RULES
#define PLYX_LINK_RULES "https://www.minsport.gov.ru/activity/government-regulation/edinaya-vserossijskaya-sportivnaya-klassifikaciya/pravila-vidov-sporta/"
#endif

namespace plyx::ui {
namespace {

constexpr int kPageMargin = 32;
// Used both as the grid's spacing and in the column arithmetic of placeCards(), which is right
// only while the two agree.
constexpr int kGap = 16;
constexpr int kCardMinWidth = 420;

// The extension matches the one suggestedCopyName() appends, so the offered name passes the
// filter.
std::vector<FileFilter> competitionFilter()
{
    return {FileFilter{u"Соревнование"_s, {u"plyx"_s}}};
}

QString currentErrorText()
{
    // Works only inside a catch handler; elsewhere std::current_exception() returns a null
    // pointer.
    return errorText(std::current_exception());
}

QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(true);
    return button;
}

QWidget* makeCard(const QString& name, QWidget* parent)
{
    auto* card = new QWidget(parent);
    card->setObjectName(name);
    card->setProperty("plyxRole", u"card"_s);
    card->setAttribute(Qt::WA_StyledBackground);
    return card;
}

// A pixelSize of 0 adds no style sheet to the label and leaves the font size to the heading role;
// 26 adds "font-size: 26px;".
QLabel* makeHeading(const QString& text, QWidget* parent, int pixelSize = 0)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("plyxRole", u"heading"_s);
    if (pixelSize > 0)
        label->setStyleSheet(u"font-size: %1px;"_s.arg(pixelSize));
    return label;
}

} // namespace

CompetitionsListScreen::CompetitionsListScreen(AppContext& ctx, Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(u"competitionsListScreen"_s);
    // Must run before applyList(), which uses the labels, cards and layouts created here.
    buildLayout();
    m_templateDialog = new TemplateDialog([this](const QString& id) { createCompetition(id); }, this);
    applyList();
    // The first paint shows "Загрузка…"; reading every file comes after it.
    m_refresh = new RefreshScheduler(this, [this] { reload(); });
    m_refresh->requestRefresh();
}

CompetitionsListScreen::~CompetitionsListScreen() = default;

void CompetitionsListScreen::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(kPageMargin, 24, kPageMargin, 16);
    headerRow->setSpacing(8);
    auto* heading = makeHeading(u"Соревнования"_s, header, 26);
    heading->setObjectName(u"screenHeading"_s);
    headerRow->addWidget(heading);
    headerRow->addStretch(1);
    m_registryButton = makeButton(u"Справочник"_s, u"registryButton"_s, header);
    m_importButton = makeButton(u"Открыть файл…"_s, u"importButton"_s, header);
    m_newButton = makeButton(u"+ Новое соревнование"_s, u"newCompetitionButton"_s, header);
    m_newButton->setProperty("kind", u"primary"_s);
    for (QPushButton* b : {m_registryButton, m_importButton, m_newButton})
        headerRow->addWidget(b);
    outer->addWidget(header);

    connect(m_registryButton, &QPushButton::clicked, this, [this] {
        if (m_callbacks.registryRequested)
            m_callbacks.registryRequested();
    });
    connect(m_importButton, &QPushButton::clicked, this, [this] { importFile(); });
    connect(m_newButton, &QPushButton::clicked, this, [this] { showTemplateDialog(); });

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"listScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because QScrollArea::setWidget() takes ownership of it below.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kPageMargin, 4, kPageMargin, kPageMargin);
    column->setSpacing(kGap);

    m_loadingLabel = new QLabel(u"Загрузка…"_s, content);
    m_loadingLabel->setObjectName(u"loadingLabel"_s);
    m_loadingLabel->setProperty("plyxRole", u"muted"_s);
    column->addWidget(m_loadingLabel);

    m_emptyCard = makeCard(u"emptyCard"_s, content);
    auto* emptyColumn = new QVBoxLayout(m_emptyCard);
    emptyColumn->setContentsMargins(24, 28, 24, 28);
    emptyColumn->setSpacing(14);
    auto* emptyText = new QLabel(u"Соревнований пока нет."_s, m_emptyCard);
    emptyText->setObjectName(u"emptyText"_s);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    m_createFirstButton = makeButton(u"Создать первое соревнование"_s, u"createFirstButton"_s, m_emptyCard);
    m_createFirstButton->setProperty("kind", u"primary"_s);
    emptyColumn->addWidget(m_createFirstButton, 0, Qt::AlignHCenter);
    connect(m_createFirstButton, &QPushButton::clicked, this, [this] { showTemplateDialog(); });
    column->addWidget(m_emptyCard);

    m_grid = new QWidget(content);
    m_grid->setObjectName(u"cardGrid"_s);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setSpacing(kGap);
    // The number of columns depends on the grid's own width, so its resize events are watched in
    // eventFilter().
    m_grid->installEventFilter(this);
    column->addWidget(m_grid);

    m_brokenCard = makeCard(u"brokenCard"_s, content);
    auto* brokenColumn = new QVBoxLayout(m_brokenCard);
    brokenColumn->setContentsMargins(20, 18, 20, 18);
    brokenColumn->setSpacing(6);
    auto* brokenHeading = makeHeading(u"Не удалось прочитать файлы"_s, m_brokenCard, 17);
    brokenHeading->setObjectName(u"brokenHeading"_s);
    brokenColumn->addWidget(brokenHeading);
    brokenColumn->addSpacing(4);
    m_brokenLines = new QVBoxLayout;
    m_brokenLines->setSpacing(4);
    brokenColumn->addLayout(m_brokenLines);
    column->addWidget(m_brokenCard);

    column->addStretch(1);
    column->addWidget(buildFooter());

    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
}

QWidget* CompetitionsListScreen::buildFooter()
{
    // The card starts without a parent; adding it to the column in buildLayout() makes it a child
    // of the scrolled content.
    auto* footer = makeCard(u"footerCard"_s, nullptr);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(6);
    auto* heading = makeHeading(u"Полезные ссылки"_s, footer, 17);
    heading->setObjectName(u"footerHeading"_s);
    column->addWidget(heading);
    column->addSpacing(2);

    struct Link {
        QString name;
        QString label;
        QString url;
    };
    const Link links[] = {
        {u"documentsLink"_s, u"Нормативные документы"_s, QStringLiteral(PLYX_LINK_DOCUMENTS)},
        {u"federationLink"_s, u"Официальный сайт Федерации рафтинга России"_s, QStringLiteral(PLYX_LINK_FEDERATION)},
        {u"rulesLink"_s, u"Правила вида спорта «Рафтинг» — приказ Минспорта России от 15 апреля 2022 г. № 349"_s,
         QStringLiteral(PLYX_LINK_RULES)},
    };
    for (const Link& link : links) {
        auto* label = new QLabel(footer);
        label->setObjectName(link.name);
        label->setTextFormat(Qt::RichText);
        // The label is rich text, so both parts are escaped. Passing them to one arg() call fills
        // the markers in a single pass, so a "%2" inside an address would not be taken for the
        // second marker.
        label->setText(u"<a href=\"%1\">%2</a>"_s.arg(link.url.toHtmlEscaped(), link.label.toHtmlEscaped()));
        label->setWordWrap(true);
        label->setToolTip(link.url);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // With external links switched off QLabel emits linkActivated, which routes the click
        // through openLink() and its error reporting.
        label->setOpenExternalLinks(false);
        connect(label, &QLabel::linkActivated, this, [this](const QString& url) { openLink(url); });
        column->addWidget(label);
        // Kept so that updateTabOrder() can place the links after the last card.
        m_links.append(label);
    }

    column->addSpacing(8);
    auto* version = new QLabel(u"Плайксора "_s + QCoreApplication::applicationVersion(), footer);
    version->setObjectName(u"versionLabel"_s);
    version->setProperty("plyxRole", u"hint"_s);
    column->addWidget(version);
    return footer;
}

// ---- The list ---------------------------------------------------------------------

void CompetitionsListScreen::reload()
{
    try {
        // If this throws, m_list keeps its previous value and the old cards stay on screen. After
        // a failed first load it is still unset, so applyList() shows neither the cards nor the
        // "no competitions" message.
        m_list = m_ctx.storage.listCompetitions();
    } catch (...) {
        m_ctx.error(currentErrorText());
    }
    // Cleared on failure too, otherwise the loading label would stay up for good.
    m_loading = false;
    applyList();
}

std::vector<CompetitionCard*> CompetitionsListScreen::cards() const
{
    // The pointers are QPointers that turn null when a card is destroyed, so such entries are left
    // out.
    std::vector<CompetitionCard*> result;
    for (const auto& card : m_cards)
        if (card)
            result.push_back(card);
    return result;
}

CompetitionCard* CompetitionsListScreen::cardFor(const QString& fileName) const
{
    const auto it = m_cardByFile.find(fileName);
    return it == m_cardByFile.end() ? nullptr : it->second.data();
}

// Rebuilds the order from m_list in stages: remember the focus, match items to existing cards,
// retire the cards left over, place the rest, then update the broken files, the tab order and the
// focus. The stages depend on each other, because the focus index refers to the old m_cards and
// the retiring step compares the old map with the new one.
void CompetitionsListScreen::applyList()
{
    FocusKeeper keep(this);
    const bool loaded = m_list.has_value();
    // Before the first successful load the list counts as empty, which hides the grid, while the
    // empty card also requires loaded and so does not appear too early.
    const bool empty = !loaded || m_list->items.empty();
    m_loadingLabel->setVisible(m_loading);
    m_emptyCard->setVisible(loaded && empty);
    m_grid->setVisible(!empty);

    // Where the keyboard was, in case its card goes away.
    QWidget* focus = QApplication::focusWidget();
    int focusIndex = -1;
    QString focusName;
    // Has to look at the old m_cards, before they are replaced below. The button's object name is
    // kept as well, since each card uses the same names for its buttons.
    for (int i = 0; i < static_cast<int>(m_cards.size()); ++i) {
        if (m_cards[i] && focus && m_cards[i]->isAncestorOf(focus)) {
            focusIndex = i;
            focusName = focus->objectName();
        }
    }

    std::map<QString, QPointer<CompetitionCard>> byFile;
    std::vector<QPointer<CompetitionCard>> order;
    if (loaded) {
        for (const CompetitionListItem& item : m_list->items) {
            // A known file keeps its card and gets new data in place, so a focused button stays
            // the same object. A card is built only for a file without one.
            QPointer<CompetitionCard> card = cardFor(item.fileName);
            if (card) {
                card->setItem(item);
            } else {
                CompetitionCard::Actions actions{
                    [this](const QString& f) { openCompetition(f); },
                    [this](const QString& f) { duplicateCompetition(f); },
                    [this](const QString& f) { saveCopy(f); },
                    [this](const QString& f) { deleteCompetition(f); },
                };
                // The grid owns the card; the map and the vector only hold guarded pointers to it.
                card = new CompetitionCard(item, std::move(actions), m_grid);
            }
            byFile[item.fileName] = card;
            order.push_back(card);
        }
    }

    bool focusLost = false;
    for (const auto& [fileName, card] : m_cardByFile) {
        // Cards whose file is still listed went into byFile above, so only those of vanished files
        // go on.
        if (!card || byFile.count(fileName))
            continue;
        focusLost = focusLost || (focus && card->isAncestorOf(focus));
        m_gridLayout->removeWidget(card);
        card->hide();
        // Deletion is deferred because this can run from a click on the card's own button:
        // deleteCompetition() calls reload(), which comes here while the button's handler is still
        // on the stack.
        card->deleteLater();
    }
    m_cardByFile = std::move(byFile);
    m_cards = std::move(order);
    // Forced, because the set or order of cards may have changed even when the column count has
    // not.
    placeCards(true);

    // The broken files, one line each, labels reused.
    const std::vector<BrokenFileItem> broken = loaded ? m_list->broken : std::vector<BrokenFileItem>{};
    m_brokenCard->setVisible(!broken.empty());
    for (int i = 0; i < static_cast<int>(broken.size()); ++i) {
        QLabel* line = nullptr;
        if (i < m_brokenLines->count()) {
            line = qobject_cast<QLabel*>(m_brokenLines->itemAt(i)->widget());
        } else {
            line = new QLabel(m_brokenCard);
            line->setObjectName(u"brokenFileLine"_s);
            line->setTextFormat(Qt::PlainText);
            line->setWordWrap(true);
            line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_brokenLines->addWidget(line);
        }
        line->setText(broken[i].fileName + u": "_s + broken[i].error);
    }
    // Removes surplus lines from the end. Deleting a layout item does not delete its widget, so
    // the label is deleted separately.
    while (m_brokenLines->count() > static_cast<int>(broken.size())) {
        QLayoutItem* extra = m_brokenLines->takeAt(m_brokenLines->count() - 1);
        delete extra->widget();
        delete extra;
    }

    // Runs after m_cards holds the new order, since the tab chain follows it.
    updateTabOrder();

    if (focusLost) {
        // The same button of the card that took the place of the gone one.
        QWidget* next = nullptr;
        if (!m_cards.empty()) {
            // The old index is capped at the last card. If the third of three cards goes, index 2
            // becomes 1 and the focus moves to the card that is now last.
            const auto& card = m_cards[std::min<std::size_t>(focusIndex, m_cards.size() - 1)];
            next = card->findChild<QWidget*>(focusName);
        }
        // With no card to go to, the focus lands on the button of the empty card or, if that card
        // is hidden, on the one in the header. isVisibleTo() gives the right answer even while the
        // screen itself is not shown.
        if (!next)
            next = m_emptyCard->isVisibleTo(this) ? static_cast<QWidget*>(m_createFirstButton) : m_newButton;
        next->setFocus(Qt::OtherFocusReason);
    }
}

// Chooses how many equal columns fit and lays the cards out row by row. Without force it returns
// early when the count is unchanged, so an ordinary resize does not rebuild the grid.
void CompetitionsListScreen::placeCards(bool force)
{
    int minWidth = kCardMinWidth;
    // A card can need more than kCardMinWidth, for example with a large font, and the widest one
    // then sets the limit for all columns.
    for (const auto& card : m_cards)
        minWidth = std::max(minWidth, card->minimumSizeHint().width());
    const int width = m_grid->width();
    // N columns need N widths and N - 1 gaps, so one gap is added to the available width before
    // dividing. With a minimum of 420, a width of 856 gives 872 / 436 = 2 columns and 855 gives 1.
    // A narrower grid still gets one.
    const int columns = std::max(1, (width + kGap) / (minWidth + kGap));
    if (!force && columns == m_columns)
        return;

    // Also covers columns used last time: going from 3 to 2, column 2 gets stretch 0, otherwise it
    // would keep its share of the width while empty.
    for (int c = 0; c < std::max(columns, m_columns); ++c)
        m_gridLayout->setColumnStretch(c, c < columns ? 1 : 0);
    m_columns = columns;
    for (int i = 0; i < static_cast<int>(m_cards.size()); ++i) {
        m_gridLayout->removeWidget(m_cards[i]);
        // In two columns, the card with index 3 goes to row 1, column 1.
        m_gridLayout->addWidget(m_cards[i], i / columns, i % columns);
        m_cards[i]->show();
    }
}

bool CompetitionsListScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::Resize)
        placeCards(false);
    // The event is passed on, so the grid still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Qt appends new widgets to the end of the focus chain, so cards created later would come after
// the footer links. Linking the whole chain again restores the visual order: header, empty card
// button, cards, links. Hidden buttons can stay in it, because Tab skips them.
void CompetitionsListScreen::updateTabOrder()
{
    QList<QWidget*> chain{m_registryButton, m_importButton, m_newButton, m_createFirstButton};
    for (const auto& card : m_cards)
        chain << card->openButton() << card->duplicateButton() << card->saveCopyButton() << card->deleteButton();
    chain << m_links;
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

const CompetitionListItem* CompetitionsListScreen::itemFor(const QString& fileName) const
{
    if (!m_list)
        return nullptr;
    const auto it = std::find_if(m_list->items.begin(), m_list->items.end(),
                                 [&](const CompetitionListItem& item) { return item.fileName == fileName; });
    // Points into m_list, so it is valid only until the next reload() replaces the list.
    return it == m_list->items.end() ? nullptr : &*it;
}

QString CompetitionsListScreen::titleOf(const QString& fileName) const
{
    const CompetitionListItem* item = itemFor(fileName);
    return item && !item->title.isEmpty() ? item->title : u"Без названия"_s;
}

// ---- Actions -------------------------------------------------------------------------

void CompetitionsListScreen::showTemplateDialog()
{
    // The choice comes back through the callback given to the dialog in the constructor, which
    // calls createCompetition().
    m_templateDialog->setOpen(true);
}

bool CompetitionsListScreen::isTemplateDialogOpen() const
{
    return m_templateDialog->isOpen();
}

void CompetitionsListScreen::createCompetition(const QString& templateId)
{
    std::unique_ptr<CompetitionFile> file;
    try {
        file = m_ctx.storage.createCompetition(templateId);
    } catch (...) {
        m_ctx.error(u"Не удалось создать соревнование: "_s + currentErrorText());
        return;
    }
    if (m_callbacks.opened)
        m_callbacks.opened(std::move(file), true); // may destroy this screen
}

// Opens the file, brings its people up to date if nothing is published yet, and hands it over. A
// lock held elsewhere leads to a question and, if the user agrees, one more call with force set.
// That second call cannot ask again, because locked is set only when force is false.
void CompetitionsListScreen::openCompetition(const QString& fileName, bool force)
{
    std::unique_ptr<CompetitionFile> file;
    bool locked = false;
    try {
        file = m_ctx.storage.openCompetition(fileName, force);
        // Until something is published, the competition's people simply
        // follow the registry; afterwards changes are only offered.
        if (!anythingPublished(file->db()))
            refreshFromRegistry(file->db(), m_ctx.registry.db());
    } catch (const FileLockedError&) {
        // Only recorded here, so that the question is asked after the handler has ended. A forced
        // attempt that still meets the lock reports an error and leaves through the null check on
        // file below.
        locked = !force;
        if (force)
            m_ctx.error(u"Не удалось открыть: "_s + currentErrorText());
    } catch (...) {
        // Taken before the cleanup, so the user reads the original failure and not one raised
        // while closing.
        const QString text = currentErrorText();
        if (file) {
            // Opened but not handed over: give the lock back.
            try {
                // The file is set here when opening worked but a later step, such as the registry
                // refresh, threw. If closing fails too, the lock alone is released, and an error
                // from that is swallowed because the first one is about to be reported.
                file->close();
            } catch (...) {
                try {
                    file->releaseLock();
                } catch (...) {
                }
            }
        }
        m_ctx.error(u"Не удалось открыть: "_s + text);
        return;
    }
    if (locked) {
        if (confirmAction(*m_ctx.host.dialogs,
                          u"Соревнование уже открыто в другом окне приложения.\n"
                          u"Если предыдущий запуск завершился аварийно, файл можно открыть принудительно."_s,
                          u"Открыть принудительно"_s))
            openCompetition(fileName, true);
        return;
    }
    if (!file)
        return;
    if (m_callbacks.opened)
        m_callbacks.opened(std::move(file), false); // may destroy this screen
}

void CompetitionsListScreen::duplicateCompetition(const QString& fileName)
{
    if (!confirmAction(*m_ctx.host.dialogs,
                       u"Создать копию «%1» без результатов?\nСкопируются зачёты, судьи, команды и составы."_s.arg(
                           titleOf(fileName)),
                       u"Дублировать"_s))
        return;
    try {
        m_ctx.storage.duplicateCompetition(fileName);
        m_ctx.info(u"Копия создана. Укажите название и даты нового соревнования"_s);
    } catch (...) {
        m_ctx.error(u"Не удалось дублировать: "_s + currentErrorText());
    }
    // Runs after a failure as well, so the cards match whatever storage now holds.
    reload();
}

void CompetitionsListScreen::saveCopy(const QString& fileName)
{
    // Starts from a default item, so a file missing from the list can still be saved; with an
    // empty date and title the suggested name is "Соревнование.plyx".
    CompetitionListItem item;
    if (const CompetitionListItem* listed = itemFor(fileName))
        item = *listed;
    item.fileName = fileName;
    const std::optional<QString> path =
        m_ctx.host.dialogs->saveDialog(u"Сохранить копию соревнования"_s, competitionFilter(), suggestedCopyName(item));
    // No path means the dialog was cancelled, which is not reported as an error.
    if (!path)
        return;
    try {
        m_ctx.storage.exportCompetition(fileName, *path);
        m_ctx.info(u"Копия сохранена"_s);
    } catch (...) {
        m_ctx.error(u"Не удалось сохранить копию: "_s + currentErrorText());
    }
}

// Tries a plain import first and lets storage decide whether the competition is already there.
// Only then is the user asked, and the same path is imported again with the replace argument set
// to true. A refusal or any other first error leaves without a reload; a replacement is followed
// by one even if it fails.
void CompetitionsListScreen::importFile()
{
    const QStringList paths =
        m_ctx.host.dialogs->openDialog(u"Открыть файл соревнования"_s, competitionFilter(), QString(), false, false);
    if (paths.isEmpty())
        return;
    const QString& path = paths.constFirst();

    bool alreadyListed = false;
    try {
        const ImportResult result = m_ctx.storage.importCompetition(path, m_ctx.registry);
        m_ctx.info(u"Соревнование добавлено. В справочник добавлено: спортсменов — %1, судей — %2"_s.arg(
            result.athletesAdded)
                       .arg(result.judgesAdded));
    } catch (const AlreadyExistsError&) {
        // The flag moves the question out of the handler, as in openCompetition().
        alreadyListed = true;
    } catch (...) {
        m_ctx.error(u"Не удалось открыть файл: "_s + currentErrorText());
        return;
    }
    if (alreadyListed) {
        if (!confirmAction(*m_ctx.host.dialogs,
                           u"Это соревнование уже есть в списке. Заменить его версией из файла?\n"
                           u"Текущая версия сохранится в резервных копиях."_s,
                           u"Заменить"_s))
            return;
        try {
            m_ctx.storage.importCompetition(path, m_ctx.registry, true);
            m_ctx.info(u"Соревнование заменено версией из файла"_s);
        } catch (...) {
            m_ctx.error(u"Не удалось заменить: "_s + currentErrorText());
        }
    }
    reload();
}

void CompetitionsListScreen::deleteCompetition(const QString& fileName)
{
    // The title is looked up before the deletion, while the item is still in m_list.
    if (!confirmAction(*m_ctx.host.dialogs,
                       u"Удалить «%1»?\nФайл будет перемещён в Корзину."_s.arg(titleOf(fileName)), u"Удалить"_s))
        return;
    try {
        m_ctx.storage.deleteCompetition(fileName);
    } catch (...) {
        m_ctx.error(u"Не удалось удалить: "_s + currentErrorText());
    }
    // fileName refers to a string inside the card that was clicked. The reload may retire that
    // card, but deleteLater() keeps it alive until control is back in the event loop.
    reload();
}

void CompetitionsListScreen::openLink(const QString& url)
{
    // Errors are caught here because the call comes from a Qt signal, and Qt does not support
    // exceptions passing through signal delivery.
    try {
        m_ctx.host.shell->openUrl(url);
    } catch (...) {
        m_ctx.error(u"Не удалось открыть ссылку: "_s + currentErrorText());
    }
}

} // namespace plyx::ui
