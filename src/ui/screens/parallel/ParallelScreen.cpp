#include "ui/screens/parallel/ParallelScreen.h"

#include "core/publication.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "ui/app/AppContext.h"
#include "ui/screens/discipline/DisciplineScreen.h"
#include "ui/screens/discipline/PublicationPanel.h"
#include "ui/screens/discipline/ResultExportCard.h"
#include "ui/screens/parallel/HeatsPanel.h"
#include "ui/screens/parallel/SeedingPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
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
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 18, 32, 0);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    auto* backButton = new QPushButton(QStringLiteral("← К дашборду"), this);
    backButton->setObjectName(QStringLiteral("backButton"));
    backButton->setCursor(Qt::PointingHandCursor);
    connect(backButton, &QPushButton::clicked, this, [this] {
        if (m_back)
            m_back();
    });
    header->addWidget(backButton);
    auto* title = new QLabel(disciplineLabel(kParallel), this);
    title->setObjectName(QStringLiteral("disciplineTitleLabel"));
    title->setProperty("plyxRole", QStringLiteral("screenTitle"));
    header->addWidget(title, 1);
    column->addLayout(header);
    column->addSpacing(6);

    m_empty = new QLabel(QStringLiteral("Эта дисциплина не проводится ни в одном зачёте."), this);
    m_empty->setObjectName(QStringLiteral("disciplineEmptyLabel"));
    m_empty->setProperty("plyxRole", QStringLiteral("muted"));
    m_empty->hide();
    column->addWidget(m_empty);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("disciplineCategoryTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    column->addWidget(m_tabs);

    m_lock = new QLabel(kOfficialLockMessage, this);
    m_lock->setObjectName(QStringLiteral("disciplineLockLabel"));
    m_lock->setProperty("plyxRole", QStringLiteral("warning"));
    m_lock->setWordWrap(true);
    m_lock->hide();
    column->addWidget(m_lock);

    m_page = new QScrollArea(this);
    m_page->setObjectName(QStringLiteral("disciplinePage"));
    m_page->setWidgetResizable(true);
    m_page->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_page, 1);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (m_syncingTabs || index < 0 || index >= static_cast<int>(m_categoryIds.size()))
            return;
        m_current = m_categoryIds[static_cast<std::size_t>(index)];
        buildCards();
        refresh();
    });

    m_refresh.setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(QStringLiteral("Не удалось прочитать соревнование: %1").arg(errorText(error)));
    });
    m_refresh.watch(m_file);
    refresh();
}

void ParallelScreen::showCategory(CategoryId categoryId)
{
    for (std::size_t i = 0; i < m_categoryIds.size(); ++i)
        if (m_categoryIds[i] == categoryId)
            m_tabs->setCurrentIndex(static_cast<int>(i));
}

void ParallelScreen::buildCards()
{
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
        m_heats->setOnWritten([this](std::uint64_t before, std::uint64_t after) {
            m_seeding->heatsWritten(before, after);
        });
        m_cards->addWidget(m_heats);
        m_cards->addStretch(1);
        m_page->setWidget(holder);
    }
    // The seeding and the heats follow the category in their widgets: 32
    // heat cards are not made again for every tab.
    m_seeding->setLocked(m_locked);
    m_seeding->setCategory(m_current);
    m_heats->setLocked(m_locked);
    m_heats->setCategory(m_current);
    delete m_publication;
    delete m_export;
    m_publication = new PublicationPanel(m_ctx, m_file, kParallel, m_current, false, m_page->widget());
    m_cards->insertWidget(2, m_publication);
    m_export = new ResultExportCard(m_ctx, m_file, kParallel, m_current, m_page->widget());
    m_cards->insertWidget(3, m_export);
    m_page->verticalScrollBar()->setValue(0);
}

void ParallelScreen::refresh()
{
    const Database& db = m_file.db();
    std::vector<CategoryId> ids;
    QStringList labels;
    for (const Category& category : listCategories(db)) {
        if (!category.disciplines.contains(kParallel))
            continue;
        ids.push_back(category.id);
        labels << categoryLabel(category.key());
    }

    // The tabs follow the categories in place; the selected one stays selected.
    m_syncingTabs = true;
    if (ids != m_categoryIds) {
        while (m_tabs->count() > 0)
            m_tabs->removeTab(m_tabs->count() - 1);
        for (const QString& label : labels)
            m_tabs->addTab(label);
        m_categoryIds = ids;
    } else {
        for (int i = 0; i < labels.size(); ++i)
            if (m_tabs->tabText(i) != labels[i])
                m_tabs->setTabText(i, labels[i]);
    }
    const auto found = std::find(ids.begin(), ids.end(), m_current);
    const CategoryId wanted = found != ids.end() ? m_current : (ids.empty() ? 0 : ids.front());
    const int wantedIndex = static_cast<int>(std::find(ids.begin(), ids.end(), wanted) - ids.begin());
    if (!ids.empty() && m_tabs->currentIndex() != wantedIndex)
        m_tabs->setCurrentIndex(wantedIndex);
    m_syncingTabs = false;

    m_empty->setVisible(ids.empty());
    m_tabs->setVisible(!ids.empty());
    m_page->setVisible(!ids.empty());

    m_locked = wanted != 0 && resultStatus(db, kParallel, wanted) == ProtocolStatus::Official;
    m_lock->setVisible(m_locked);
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
