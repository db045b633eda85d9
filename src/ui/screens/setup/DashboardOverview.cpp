/*
 * Draws the dashboard tab and keeps it current. The constructor builds the widgets once; refresh
 * then reads a new DashboardOverviewData and pushes it into the same cards, buttons and issue
 * list. Disciplines and cards are paired by position, which works because both follow
 * disciplines() and the reports card comes last. Clicks leave through the callbacks. A resize only
 * rearranges the cards through placeCards and reads nothing from the file.
 */
#include "ui/screens/setup/DashboardOverview.h"

#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/controls/IssueList.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace plyx::ui {

namespace {

QLabel* roleLabel(const QString& text, const QString& role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("plyxRole", role);
    // Lets clicks and hovering fall through to the card underneath, so the text does not block the
    // button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void setPill(QLabel* pill, const QString& progress)
{
    const QString tone = progressToneName(progressTone(progress));
    pill->setText(progressPillText(progress));
    // The pill may show a shortened text, so the tooltip carries the full one.
    pill->setToolTip(progress);
    // Qt does not re-evaluate style sheet rules when a dynamic property changes, hence the
    // repolish, which is skipped while the tone stays the same. A new pill has no tone yet and
    // reads as an empty string, so its first call always styles it.
    if (pill->property("pillTone").toString() != tone) {
        pill->setProperty("pillTone", tone);
        repolish(pill);
    }
}

} // namespace

// ---- DisciplineCard ------------------------------------------------------------

DisciplineCard::DisciplineCard(const QString& title, QWidget* parent)
    : QPushButton(parent)
{
    setProperty("plyxRole", QStringLiteral("cardButton"));
    setCursor(Qt::PointingHandCursor);
    // The title is drawn by a child label and the button's own text stays empty, so assistive
    // tools need the name set here.
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 14, 18, 16);
    column->setSpacing(8);
    column->addWidget(roleLabel(title, QStringLiteral("cardTitle"), this));
    m_note = roleLabel(QString(), QStringLiteral("muted"), this);
    m_note->setWordWrap(true);
    m_note->hide();
    column->addWidget(m_note);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(6);
    column->addLayout(m_rowsLayout);
    column->addStretch(1);
}

void DisciplineCard::setNote(const QString& text)
{
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

void DisciplineCard::setRows(const std::vector<CategoryProgress>& rows)
{
    // A disabled button emits no clicked signal, so a discipline that is not held cannot be
    // opened. The note is overwritten on each call, so a card filled by setRows cannot keep a note
    // of its own.
    setEnabled(!rows.empty());
    setNote(rows.empty() ? QStringLiteral("Не проводится") : QString());
    setCursor(rows.empty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Rows are reused; only their number follows the categories.
    while (m_rows.size() < rows.size()) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("disciplineCardRow"));
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* label = roleLabel(QString(), QString(), row);
        label->setObjectName(QStringLiteral("categoryLabel"));
        // The ignored width hint keeps a long category name from widening the card; the label
        // takes whatever the pill leaves.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(label, 1);
        auto* pill = roleLabel(QString(), QStringLiteral("pill"), row);
        pill->setObjectName(QStringLiteral("progressPill"));
        pill->setAttribute(Qt::WA_TransparentForMouseEvents, false); // keeps its tooltip
        line->addWidget(pill, 0, Qt::AlignRight);
        m_rowsLayout->addWidget(row);
        m_rows.push_back(row);
    }
    // Deleting a row also removes it from the layout and destroys its label and pill. Going from
    // four categories to two drops the last two rows, and the first two are refilled below.
    while (m_rows.size() > rows.size()) {
        delete m_rows.back();
        m_rows.pop_back();
    }
    QStringList accessible;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* label = m_rows[i]->findChild<QLabel*>(QStringLiteral("categoryLabel"));
        label->setText(rows[i].category);
        label->setToolTip(rows[i].category);
        setPill(m_rows[i]->findChild<QLabel*>(QStringLiteral("progressPill")), rows[i].progress);
        accessible << rows[i].category + QStringLiteral(": ") + rows[i].progress;
    }
    // The rows are separate labels that the button does not expose as its text, so they are
    // repeated here as "category: progress" pairs joined by "; ".
    setAccessibleDescription(accessible.join(QStringLiteral("; ")));
    // A changed number of rows changes sizeHint, and the surrounding grid has to be told to ask
    // again.
    updateGeometry();
}

QSize DisciplineCard::sizeHint() const
{
    // The layout decides; a push button's own hint only knows its text.
    return layout()->sizeHint();
}

QSize DisciplineCard::minimumSizeHint() const
{
    // Taken from the layout as well, so the minimum follows the title, the note and the current
    // rows.
    return layout()->minimumSize();
}

// ---- DashboardOverview -----------------------------------------------------------

DashboardOverview::DashboardOverview(AppContext& ctx, CompetitionFile& file, Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("dashboardOverview"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(14);
    m_grid->setVerticalSpacing(14);
    column->addLayout(m_grid);
    for (const Discipline& discipline : disciplines()) {
        auto* card = new DisciplineCard(discipline.label, this);
        card->setObjectName(QStringLiteral("disciplineCard_%1").arg(discipline.id));
        // The id is captured by value because the click comes long after the loop variable is
        // gone.
        connect(card, &QPushButton::clicked, this, [this, id = discipline.id] {
            // Calling an empty std::function throws, so a callback left unset makes the click do
            // nothing.
            if (m_callbacks.openDiscipline)
                m_callbacks.openDiscipline(id);
        });
        m_cards.push_back(card);
    }
    auto* reports = new DisciplineCard(QStringLiteral("Справки"), this);
    reports->setObjectName(QStringLiteral("reportsCard"));
    reports->setNote(QStringLiteral("Отчёт главного судьи, справки о судействе"));
    connect(reports, &QPushButton::clicked, this, [this] {
        if (m_callbacks.openReports)
            m_callbacks.openReports();
    });
    // Must stay last: refresh addresses the cards before it by discipline index.
    m_cards.push_back(reports);

    auto* counters = new QHBoxLayout;
    counters->setSpacing(10);
    m_crews = new QPushButton(this);
    m_crews->setObjectName(QStringLiteral("crewsCountButton"));
    m_crews->setCursor(Qt::PointingHandCursor);
    connect(m_crews, &QPushButton::clicked, this, [this] {
        if (m_callbacks.showCrews)
            m_callbacks.showCrews();
    });
    m_judges = new QPushButton(this);
    m_judges->setObjectName(QStringLiteral("judgesCountButton"));
    m_judges->setCursor(Qt::PointingHandCursor);
    connect(m_judges, &QPushButton::clicked, this, [this] {
        if (m_callbacks.showJudges)
            m_callbacks.showJudges();
    });
    counters->addWidget(m_crews);
    counters->addWidget(m_judges);
    counters->addStretch(1);
    column->addLayout(counters);

    auto* issuesCard = new QWidget(this);
    issuesCard->setObjectName(QStringLiteral("issuesCard"));
    issuesCard->setProperty("plyxRole", QStringLiteral("card"));
    issuesCard->setAttribute(Qt::WA_StyledBackground);
    auto* issuesColumn = new QVBoxLayout(issuesCard);
    issuesColumn->setContentsMargins(20, 16, 20, 18);
    issuesColumn->setSpacing(10);
    auto* heading = new QLabel(QStringLiteral("Проверки по правилам"), issuesCard);
    heading->setProperty("plyxRole", QStringLiteral("cardTitle"));
    issuesColumn->addWidget(heading);
    m_issues = new IssueList(issuesCard);
    m_issues->setObjectName(QStringLiteral("issueList"));
    m_issues->setEmptyText(kNoIssuesText);
    issuesColumn->addWidget(m_issues);
    column->addWidget(issuesCard);
    column->addStretch(1);

    // The cards enter the grid only here. m_columns starts at 0, which the clamped result can
    // never equal, so this first call always places them.
    placeCards();
    // Serves the refreshes run by the scheduler. The direct refresh at the end of the constructor
    // does not pass through it, so an exception there reaches whoever creates the widget.
    m_refresh.setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(QStringLiteral("Не удалось прочитать соревнование: %1").arg(errorText(error)));
    });
    m_refresh.watch(m_file);
    // Its checks read every crew: typing in another tab must not pay for them.
    m_refresh.setDeferWhileHidden(true);
    refresh();
}

void DashboardOverview::refresh()
{
    const DashboardOverviewData data = readDashboardOverview(m_file.db());
    // There is one entry per discipline card, so the loop ends before the reports card, which
    // would otherwise lose its note.
    for (std::size_t i = 0; i < data.disciplines.size() && i < m_cards.size(); ++i)
        m_cards[i]->setRows(data.disciplines[i].categories);
    m_crews->setText(QStringLiteral("Экипажей: %1").arg(data.crews));
    m_judges->setText(QStringLiteral("Судей: %1").arg(data.judges));
    m_issues->setIssues(data.issues);
}

void DashboardOverview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCards();
}

void DashboardOverview::placeCards()
{
    const int spacing = m_grid->horizontalSpacing();
    // A column needs 300 plus one gap of 14, and the last column has no gap, so one gap is added
    // to the width first. At 928 that gives 942 / 314 = 3 columns; at 927 it gives 2. Widths under
    // 300 count as 300 and give one column, and wider windows stop at three.
    const int width = std::max(contentsRect().width(), kMinCardWidth);
    const int columns = std::clamp((width + spacing) / (kMinCardWidth + spacing), 1, 3);
    // Resize events arrive in quick succession; the grid is touched only when the number of
    // columns changes.
    if (columns == m_columns)
        return;
    m_columns = columns;
    // Every card leaves the grid before any is added again, so none keeps its old cell.
    // removeWidget does not delete the card.
    for (DisciplineCard* card : m_cards)
        m_grid->removeWidget(card);
    // A grid column keeps its stretch after its cards have left. Without the reset to 0, going
    // from three columns to two would leave an empty third one taking its share of the width.
    for (int c = 0; c < 6; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    // Fills row by row: with three columns, card index 4 goes to row 1, column 1.
    for (std::size_t i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
}

} // namespace plyx::ui
