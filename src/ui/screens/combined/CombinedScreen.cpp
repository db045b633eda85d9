#include "ui/screens/combined/CombinedScreen.h"

#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "ui/app/AppContext.h"
#include "ui/screens/combined/CombinedStandingPanel.h"
#include "ui/screens/discipline/PublicationPanel.h"
#include "ui/screens/discipline/ResultExportCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

namespace plyx::ui {

namespace {
const QString kCombined = QStringLiteral("combined");
}

CombinedScreen::CombinedScreen(AppContext& ctx, CompetitionFile& file, std::function<void()> back, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_back(std::move(back))
{
    setObjectName(QStringLiteral("combinedScreen"));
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
    auto* title = new QLabel(disciplineLabel(kCombined), this);
    title->setObjectName(QStringLiteral("combinedTitleLabel"));
    title->setProperty("plyxRole", QStringLiteral("screenTitle"));
    header->addWidget(title, 1);
    column->addLayout(header);
    column->addSpacing(6);

    m_none = new QLabel(QStringLiteral("Многоборье не проводится ни в одном зачёте."), this);
    m_none->setObjectName(QStringLiteral("combinedNoneLabel"));
    m_none->setProperty("plyxRole", QStringLiteral("muted"));
    m_none->hide();
    column->addWidget(m_none);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("combinedCategoryTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    column->addWidget(m_tabs);

    m_page = new QScrollArea(this);
    m_page->setObjectName(QStringLiteral("combinedPage"));
    m_page->setWidgetResizable(true);
    m_page->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_page, 1);
    column->addStretch(0);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (m_syncingTabs || index < 0 || index >= static_cast<int>(m_categoryIds.size()))
            return;
        m_current = m_categoryIds[static_cast<std::size_t>(index)];
        buildCards();
    });

    m_refresh.setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(QStringLiteral("Не удалось прочитать соревнование: %1").arg(errorText(error)));
    });
    m_refresh.watch(m_file);
    refresh();
}

void CombinedScreen::showCategory(CategoryId categoryId)
{
    for (std::size_t i = 0; i < m_categoryIds.size(); ++i)
        if (m_categoryIds[i] == categoryId)
            m_tabs->setCurrentIndex(static_cast<int>(i));
}

void CombinedScreen::buildCards()
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 12, 0, 24);
    column->setSpacing(16);
    m_standing = nullptr;
    m_publication = nullptr;
    m_export = nullptr;
    if (m_current != 0) {
        m_standing = new CombinedStandingPanel(m_ctx, m_file, m_current, holder);
        column->addWidget(m_standing);
        m_publication = new PublicationPanel(m_ctx, m_file, kCombined, m_current, true, holder);
        column->addWidget(m_publication);
        m_export = new ResultExportCard(m_ctx, m_file, kCombined, m_current, holder);
        column->addWidget(m_export);
    }
    column->addStretch(1);
    m_page->setWidget(holder); // the previous cards go with their holder
    m_page->verticalScrollBar()->setValue(0);
}

void CombinedScreen::refresh()
{
    std::vector<CategoryId> ids;
    QStringList labels;
    for (const Category& category : listCategories(m_file.db())) {
        if (!category.disciplines.contains(kCombined))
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

    m_none->setVisible(ids.empty());
    m_tabs->setVisible(!ids.empty());
    m_page->setVisible(!ids.empty());
    if (wanted != m_current || (!m_standing && wanted != 0)) {
        m_current = wanted;
        buildCards();
    }
}

} // namespace plyx::ui
