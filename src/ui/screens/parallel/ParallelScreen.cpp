/*
 * Shows the cards of the parallel sprint for one category at a time and keeps their lock in step
 * with the stored protocol status. A chosen tab sets m_current and runs buildCards(), then
 * refresh(). A change in the watched file leads to refresh() alone, which asks the frame for the
 * category to show and rebuilds only when that differs or no cards exist yet. The seeding and
 * heats panels are created once and moved between categories, while the publication and export
 * cards are made anew by each build.
 */
#include "ui/screens/parallel/ParallelScreen.h"

#include "core/publication.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "ui/app/AppContext.h"
#include "ui/screens/discipline/DisciplineScreen.h"
#include "ui/screens/discipline/CategoryTabsFrame.h"
#include "ui/screens/discipline/PublicationPanel.h"
#include "ui/screens/discipline/ResultExportCard.h"
#include "ui/screens/parallel/HeatsPanel.h"
#include "ui/screens/parallel/SeedingPanel.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace plyx::ui {

namespace {
const QString kParallel = QStringLiteral("parallel");
}

ParallelScreen::ParallelScreen(AppContext& ctx, CompetitionFile& file, std::function<void()> back, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_back(std::move(back))
{
    setObjectName(QStringLiteral("parallelScreen"));
    m_frame = new CategoryTabsFrame(
        this, {kParallel, QStringLiteral("discipline"), QStringLiteral("disciplineEmptyLabel"), QStringLiteral("Эта дисциплина не проводится ни в одном зачёте."), true},
        [this] {
            if (m_back)
                m_back();
        },
        [this](CategoryId chosen) {
            m_current = chosen;
            buildCards();
            refresh();
        });

    m_refresh.setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(QStringLiteral("Не удалось прочитать соревнование: %1").arg(errorText(error)));
    });
    m_refresh.watch(m_file);
    refresh();
}

const std::vector<CategoryId>& ParallelScreen::categoryIds() const
{
    return m_frame->categoryIds();
}

void ParallelScreen::showCategory(CategoryId categoryId)
{
    m_frame->showCategory(categoryId);
}

void ParallelScreen::buildCards()
{
    // Zero means no category is selected: nothing is created, and cards built earlier stay as they
    // are.
    if (m_current == 0)
        return;
    m_locked = resultStatus(m_file.db(), kParallel, m_current) == ProtocolStatus::Official;
    if (!m_seeding) {
        auto* holder = new QWidget;
        m_cards = new QVBoxLayout(holder);
        m_cards->setContentsMargins(0, 12, 0, 24);
        m_cards->setSpacing(16);
        m_seeding = new SeedingPanel(m_ctx, m_file, m_current, holder);
        m_cards->addWidget(m_seeding);
        m_heats = new HeatsPanel(m_ctx, m_file, m_current, holder);
        // A heat written below also changes the file's version; handing both versions on lets the
        // seeding panel skip a read that would show nothing new.
        m_heats->setOnWritten([this](std::uint64_t before, std::uint64_t after) {
            m_seeding->heatsWritten(before, after);
        });
        m_cards->addWidget(m_heats);
        m_cards->addStretch(1);
        m_frame->page()->setWidget(holder);
    }
    // The seeding and the heats follow the category in their widgets: 32
    // heat cards are not made again for every tab.
    m_seeding->setLocked(m_locked);
    m_seeding->setCategory(m_current);
    m_heats->setLocked(m_locked);
    m_heats->setCategory(m_current);
    delete m_publication;
    delete m_export;
    m_publication = new PublicationPanel(m_ctx, m_file, kParallel, m_current, false, m_frame->page()->widget());
    // The panels hold places 0 and 1 and the stretch comes last. Deleting the old cards took them
    // out of the layout, so places 2 and 3 are again just above the stretch.
    m_cards->insertWidget(2, m_publication);
    m_export = new ResultExportCard(m_ctx, m_file, kParallel, m_current, m_frame->page()->widget());
    m_cards->insertWidget(3, m_export);
    m_frame->page()->verticalScrollBar()->setValue(0);
}

void ParallelScreen::refresh()
{
    const Database& db = m_file.db();
    const CategoryId wanted = m_frame->sync(db, m_current);

    m_locked = wanted != 0 && resultStatus(db, kParallel, wanted) == ProtocolStatus::Official;
    m_frame->setLocked(m_locked);
    // The second half builds the cards when the wanted category already equals m_current but no
    // panel exists.
    if (wanted != m_current || (!m_seeding && wanted != 0)) {
        m_current = wanted;
        buildCards();
    }
    if (m_seeding)
        m_seeding->setLocked(m_locked);
    if (m_heats)
        m_heats->setLocked(m_locked);
}

} // namespace plyx::ui
