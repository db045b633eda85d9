/*
 * Shows the judges' certificates of one competition and writes them to a Word document. The
 * constructor builds the widgets once; refresh() then refills them from the database, both at the
 * start and whenever the refresh scheduler calls it. The table is drawn from the judges' panel,
 * while the warnings and the save button's state come from the built certificate set. saveWord()
 * builds that set again instead of keeping the one from the last refresh, so the two share no
 * cached data, only the competition file.
 */
#include "ui/screens/reports/JudgeCertificatesScreen.h"

#include "core/checks.h"
#include "core/entities.h"
#include "core/text.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "documents/certificates/CertificatesDocx.h"
#include "documents/certificates/JudgeCertificates.h"
#include "documents/protocols/ProtocolFileName.h"
#include "ui/app/AppContext.h"
#include "ui/controls/IssueList.h"
#include "ui/screens/reports/ReportWidgets.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plyx::ui {

// Expects ctx and file to outlive the screen, since both are kept as references. The child widgets
// must all exist before the last lines run, because refresh() uses them without null checks.
JudgeCertificatesScreen::JudgeCertificatesScreen(AppContext& ctx, CompetitionFile& file, std::function<void()> back,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_back(std::move(back))
{
    setObjectName(QStringLiteral("judgeCertificatesScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 18, 32, 0);
    column->setSpacing(12);
    const ReportTopRow top = addReportTopRow(this, column, QStringLiteral("Справки о судействе"),
                                             QStringLiteral("Сохранить в Word"), QStringLiteral("saveWordButton"));
    m_save = top.action;
    // The callback may be empty, and the button then does nothing.
    connect(top.back, &QPushButton::clicked, this, [this] {
        if (m_back)
            m_back();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { saveWord(); });

    auto* page = new QScrollArea(this);
    page->setObjectName(QStringLiteral("certificatesPage"));
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it and the cards inside.
    auto* holder = new QWidget;
    auto* cards = new QVBoxLayout(holder);
    cards->setContentsMargins(0, 6, 0, 24);
    cards->setSpacing(16);

    QVBoxLayout* issues =
        addReportCard(holder, cards, QStringLiteral("Замечания"), QStringLiteral("certificateIssuesCard"));
    m_issues = new IssueList(holder);
    m_issues->setObjectName(QStringLiteral("certificateIssueList"));
    m_issues->setEmptyText(kNoIssuesText);
    issues->addWidget(m_issues);

    QVBoxLayout* list = addReportCard(holder, cards, QStringLiteral("Справки"), QStringLiteral("certificatesCard"));
    auto* note = new QLabel(
        QStringLiteral("Справка каждому судье с должностью, две на лист А4. Лишнее можно удалить или поправить в Word."),
        holder);
    note->setProperty("plyxRole", QStringLiteral("muted"));
    note->setWordWrap(true);
    list->addWidget(note);
    m_empty = new QLabel(QStringLiteral("В судейской коллегии нет судей с должностями."), holder);
    m_empty->setObjectName(QStringLiteral("noCertificatesLabel"));
    m_empty->setProperty("plyxRole", QStringLiteral("muted"));
    list->addWidget(m_empty);
    m_table = makeReportTable(holder, QStringLiteral("certificatesTable"),
                              {QStringLiteral("№ справки"), QStringLiteral("Ф.И.О."), QStringLiteral("Категория"),
                               QStringLiteral("Должности")});
    // The number and category columns keep fixed widths, and the name and positions columns share
    // what is left. Text in those two therefore wraps differently as the window changes, which is
    // why resizeEvent() measures the rows again.
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 110);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->resizeSection(2, 120);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    // Centres the headings of the two columns whose cells refresh() also centres; the other
    // headings keep the table's left alignment.
    for (const int section : {0, 2})
        m_table->model()->setHeaderData(section, Qt::Horizontal, QVariant::fromValue(Qt::AlignCenter),
                                        Qt::TextAlignmentRole);
    list->addWidget(m_table);

    // Takes up the spare height, so that short cards stay at the top of the page instead of
    // spreading out.
    cards->addStretch(1);
    page->setWidget(holder);
    column->addWidget(page, 1);

    // Set before watching begins, so a failed scheduled refresh has somewhere to report. The
    // direct refresh() call below does not pass through this handler.
    m_refresh.setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(QStringLiteral("Не удалось прочитать соревнование: %1").arg(errorText(error)));
    });
    m_refresh.watch(m_file);
    refresh();
}

// Can be run any number of times: the warnings are replaced as a whole, and table cells are reused
// and only get new text.
void JudgeCertificatesScreen::refresh()
{
    const Database& db = m_file.db();
    const CertificateSet set = buildJudgeCertificates(db);
    std::vector<Issue> issues;
    // The set gives plain strings, so each becomes a warning with its two optional fields left
    // empty.
    for (const QString& text : set.issues)
        issues.push_back(Issue{IssueLevel::Warning, text, std::nullopt, std::nullopt});
    m_issues->setIssues(issues);

    // The certificates follow the panel's order, so the panel gives each
    // number its judge.
    const std::vector<PanelEntry> panel = listPanel(db);
    // The label and the table exclude each other and depend on the panel, whereas saving depends
    // on there being certificates to write.
    m_empty->setVisible(panel.empty());
    m_table->setVisible(!panel.empty());
    m_save->setEnabled(!set.certificates.empty());
    // Shrinking the table deletes the surplus rows with their items; added rows start without
    // items, and setReportCell() creates them.
    m_table->setRowCount(static_cast<int>(panel.size()));
    for (int r = 0; r < static_cast<int>(panel.size()); ++r) {
        const PanelEntry& entry = panel[static_cast<std::size_t>(r)];
        QStringList positions;
        for (const QString& id : entry.positions)
            positions << positionLabel(id);
        // Numbers start at 1, so row 0 shows certificate 1 and a panel of three ends at 3. This
        // holds only while the certificate builder numbers in panel order.
        setReportCell(m_table, r, 0, QString::number(r + 1), true);
        setReportCell(m_table, r, 1, fullName(entry.judge));
        const QString& category = entry.judge.judgeCategory;
        setReportCell(m_table, r, 2, category.isEmpty() ? QStringLiteral("—") : category, true);
        setReportCell(m_table, r, 3, positions.join(u", "));
    }
    // Row heights must be settled first, because fitReportTable() adds them up.
    m_table->resizeRowsToContents();
    fitReportTable(m_table);
}

// A new width changes how names and positions wrap, so the heights of the rows, and then of the
// table, are worked out again.
void JudgeCertificatesScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_table->resizeRowsToContents();
    fitReportTable(m_table);
}

// Nothing is written when the set is empty, even if this is called other than by the button. An
// exception from reading, building or writing ends up as an error message and does not leave the
// method.
void JudgeCertificatesScreen::saveWord()
{
    try {
        const Database& db = m_file.db();
        const CertificateSet set = buildJudgeCertificates(db);
        if (set.certificates.empty())
            return;
        // The suffix is added before the name is made safe, so the whole name is filtered: a title
        // "Кубок" goes in as "Кубок — справки о судействе".
        const QString baseName = safeFileName(readCompetition(db).title + QStringLiteral(" — справки о судействе"));
        const std::optional<QString> path = saveWordDocument(judgeCertificatesDocx(set), baseName, m_ctx.host);
        // No path means no document to announce, so the method ends without a message; real
        // failures arrive as exceptions.
        if (!path)
            return;
        m_ctx.saved(QStringLiteral("Справки сохранены"), *path);
    } catch (...) {
        m_ctx.error(QStringLiteral("Не удалось сохранить документ: %1").arg(errorText(std::current_exception())));
    }
}

} // namespace plyx::ui
