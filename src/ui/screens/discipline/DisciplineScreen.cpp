/*
 * Connects the category tabs to the cards of the selected category for one discipline. refresh
 * asks the frame which category to show, reads whether its result is official, and rebuilds the
 * cards only if the category changed; otherwise the existing cards just receive the new lock. A
 * tab pick comes in through the frame's callback, which sets m_current, builds the cards and then
 * refreshes. m_current and m_locked are shared by both paths and must be set before buildCards
 * reads them, though a tab pick leaves the lock to the refresh that follows.
 */
#include "ui/screens/discipline/DisciplineScreen.h"

#include "core/publication.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "ui/app/AppContext.h"
#include "ui/screens/discipline/CategoryTabsFrame.h"
#include "ui/screens/discipline/PublicationPanel.h"
#include "ui/screens/discipline/ResultExportCard.h"
#include "ui/screens/discipline/ResultsPanel.h"
#include "ui/screens/discipline/StartOrderPanel.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace plyx::ui {

DisciplineScreen::DisciplineScreen(AppContext& ctx, CompetitionFile& file, const QString& discipline,
                                   std::function<void()> back, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_discipline(discipline)
    , m_back(std::move(back))
{
    setObjectName(QStringLiteral("disciplineScreen"));
    m_frame = new CategoryTabsFrame(
        this,
        {discipline, QStringLiteral("discipline"), QStringLiteral("disciplineEmptyLabel"),
         QStringLiteral("Эта дисциплина не проводится ни в одном зачёте."), true},
        [this] {
            if (m_back)
                m_back();
        },
        [this](CategoryId chosen) {
            // m_current comes first because buildCards reads it and refresh hands it to sync as
            // the tab to keep. The new cards start with the previous category's lock until refresh
            // reads their own.
            m_current = chosen;
            buildCards();
            refresh();
        });

    m_refresh.setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(QStringLiteral("Не удалось прочитать соревнование: %1").arg(errorText(error)));
    });
    m_refresh.watch(m_file);
    // m_current is still 0 here, so this call takes the first category and builds its cards; with
    // no categories it builds none.
    refresh();
}

const std::vector<CategoryId>& DisciplineScreen::categoryIds() const
{
    return m_frame->categoryIds();
}

void DisciplineScreen::showCategory(CategoryId categoryId)
{
    m_frame->showCategory(categoryId);
}

void DisciplineScreen::buildCards()
{
    // Each category's cards start afresh.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 12, 0, 24);
    column->setSpacing(16);
    // The old cards go away with their holder below, and a card not made this time must read as
    // null in the getters and in refresh.
    m_startOrder = nullptr;
    m_results = nullptr;
    m_publication = nullptr;
    m_export = nullptr;
    if (m_current != 0) {
        m_startOrder = new StartOrderPanel(m_ctx, m_file, m_discipline, m_current, holder);
        m_startOrder->setLocked(m_locked);
        column->addWidget(m_startOrder);
        if (m_discipline == QLatin1String("sprint") || m_discipline == QLatin1String("slalom")
            || m_discipline == QLatin1String("long")) {
            m_results = new ResultsPanel(m_ctx, m_file, m_discipline, m_current, holder);
            m_results->setLocked(m_locked);
            column->addWidget(m_results);
        }
        m_publication = new PublicationPanel(m_ctx, m_file, m_discipline, m_current, false, holder);
        column->addWidget(m_publication);
        m_export = new ResultExportCard(m_ctx, m_file, m_discipline, m_current, holder);
        column->addWidget(m_export);
    }
    column->addStretch(1);
    m_frame->page()->setWidget(holder); // the previous cards go with their holder
    // The scroll bar belongs to the page and outlives the cards, so it would otherwise keep the
    // previous category's position.
    m_frame->page()->verticalScrollBar()->setValue(0);
}

void DisciplineScreen::refresh()
{
    const Database& db = m_file.db();
    const CategoryId wanted = m_frame->sync(db, m_current);
    // Read before any rebuild, so that new cards start with the right lock. With no category the
    // status is not queried.
    m_locked = wanted != 0 && resultStatus(db, m_discipline, wanted) == ProtocolStatus::Official;
    m_frame->setLocked(m_locked);
    // When the last category stops running the discipline, wanted is 0 and buildCards leaves an
    // empty holder and null card pointers.
    if (wanted != m_current || (!m_startOrder && wanted != 0)) {
        m_current = wanted;
        buildCards();
    }
    if (m_startOrder)
        m_startOrder->setLocked(m_locked);
    if (m_results)
        m_results->setLocked(m_locked);
}

} // namespace plyx::ui
