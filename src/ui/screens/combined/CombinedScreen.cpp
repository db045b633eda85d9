/*
 * Keeps a tabbed frame and the cards of one category in step with the competition file. Two paths
 * lead to buildCards(): choosing a tab, which stores the id in m_current, and refresh(), which
 * lets the frame sync its tabs with the database and return the category to show. The card
 * pointers belong to the latest build, so fetch them again after either path.
 */
#include "ui/screens/combined/CombinedScreen.h"

#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "ui/app/AppContext.h"
#include "ui/screens/combined/CombinedStandingPanel.h"
#include "ui/screens/discipline/CategoryTabsFrame.h"
#include "ui/screens/discipline/PublicationPanel.h"
#include "ui/screens/discipline/ResultExportCard.h"

#include <QScrollArea>
#include <QScrollBar>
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
    m_frame = new CategoryTabsFrame(
        this, {kCombined, QStringLiteral("combined"), QStringLiteral("combinedNoneLabel"), QStringLiteral("Многоборье не проводится ни в одном зачёте."), false},
        [this] {
            // Calling an empty std::function throws, so a screen made without a back action
            // ignores the button.
            if (m_back)
                m_back();
        },
        [this](CategoryId chosen) {
            m_current = chosen;
            buildCards();
        });

    m_refresh.setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(QStringLiteral("Не удалось прочитать соревнование: %1").arg(errorText(error)));
    });
    m_refresh.watch(m_file);
    refresh();
}

const std::vector<CategoryId>& CombinedScreen::categoryIds() const
{
    return m_frame->categoryIds();
}

void CombinedScreen::showCategory(CategoryId categoryId)
{
    m_frame->showCategory(categoryId);
}

void CombinedScreen::buildCards()
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 12, 0, 24);
    column->setSpacing(16);
    // Cleared first because the cards they point to are deleted by setWidget() below. With
    // category 0 no new ones follow, and the accessors must then return null.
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
    m_frame->page()->setWidget(holder); // the previous cards go with their holder
    m_frame->page()->verticalScrollBar()->setValue(0);
}

void CombinedScreen::refresh()
{
    const Database& db = m_file.db();
    const CategoryId wanted = m_frame->sync(db, m_current);
    // Cards are rebuilt only for a different category or when none exist; otherwise they stay in
    // place with their scroll position. With m_current and wanted both 0, neither half holds and
    // nothing is built.
    if (wanted != m_current || (!m_standing && wanted != 0)) {
        m_current = wanted;
        buildCards();
    }
}

} // namespace plyx::ui
