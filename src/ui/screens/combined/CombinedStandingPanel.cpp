/*
 * Shows the combined standing of one category and stores the ranks chosen in its table. Data flows
 * one way in refresh(): from the database through combinedStanding() and combinedLines() into the
 * model, which the table displays. An edit goes the other way, from the model's rank callback to
 * writeRank(), which writes to the file and reports success as a bool. A link in the table opens a
 * dialog explaining the rule about crews without a finish.
 */
#include "ui/screens/combined/CombinedStandingPanel.h"

#include "core/combined.h"
#include "core/publication.h"
#include "core/runs.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/controls/ModalDialog.h"
#include "ui/screens/combined/CombinedModel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace plyx::ui {

namespace {

const QString kCombined = QStringLiteral("combined");

// Gives the journal text a visible mark for an empty rank; the stored value stays empty.
QString rankOrDash(const QString& rank)
{
    return rank.isEmpty() ? QStringLiteral("—") : rank;
}

} // namespace

CombinedStandingPanel::CombinedStandingPanel(AppContext& ctx, CompetitionFile& file, CategoryId categoryId,
                                             QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_categoryId(categoryId)
{
    makeCard(this, QStringLiteral("combinedStandingPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 20);
    column->setSpacing(12);

    m_held = new QLabel(this);
    m_held->setObjectName(QStringLiteral("combinedHeldLabel"));
    m_held->setWordWrap(true);
    column->addWidget(m_held);

    m_empty = new QLabel(QStringLiteral("В зачёте нет экипажей."), this);
    m_empty->setObjectName(QStringLiteral("combinedEmptyLabel"));
    m_empty->setProperty("plyxRole", QStringLiteral("muted"));
    m_empty->hide();
    column->addWidget(m_empty);

    m_model = new CombinedModel(this);
    m_model->setOnRank([this](CrewId crewId, const QString& rank) { return writeRank(crewId, rank); });
    m_table = new CombinedTable(this);
    m_table->setObjectName(QStringLiteral("combinedTable"));
    m_table->setModel(m_model);
    // Connected before the first refresh() below, so a reset caused by that first fill already
    // sizes the columns and the height.
    connect(m_model, &QAbstractItemModel::modelReset, m_table, [this] {
        m_table->layoutColumns();
        m_table->fitHeight();
    });
    connect(m_table, &CombinedTable::ruleLinkActivated, this, [this] { openNoFinishRule(); });
    column->addWidget(m_table);

    auto* note = new QLabel(
        QStringLiteral("Места и очки считаются из результатов дисциплин; вручную здесь вводится только выполнение "
                       "разряда."),
        this);
    note->setObjectName(QStringLiteral("combinedNote"));
    note->setProperty("plyxRole", QStringLiteral("muted"));
    note->setWordWrap(true);
    column->addWidget(note);

    m_refresh.setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(QStringLiteral("Не удалось прочитать многоборье: %1").arg(errorText(error)));
    });
    m_refresh.watch(m_file);
    // Called directly rather than waiting for a change of the file, so the card is filled when the
    // constructor returns.
    refresh();
}

void CombinedStandingPanel::refresh()
{
    const Database& db = m_file.db();
    const QStringList disciplines = combinedDisciplines(db, m_categoryId);
    const QStringList held = heldDisciplines(db, m_categoryId);
    QString line = QStringLiteral("Проведено дисциплин: %1 из %2.").arg(held.size()).arg(disciplines.size());
    // With 2 of 3 disciplines held the line reads "2 из 3" and gains the preliminary note; at 3 of
    // 3 it does not. Equal counts include 0 of 0, which also leaves the note out.
    if (held.size() != disciplines.size())
        line += QStringLiteral(" Протокол предварительный до завершения всех дисциплин.");
    if (m_held->text() != line)
        m_held->setText(line);

    const std::vector<CombinedRow> standing = combinedStanding(db, m_categoryId);
    m_empty->setVisible(standing.empty());
    m_table->setVisible(!standing.empty());

    // Made before the rows are replaced and alive until the end of the function. It is keyed by
    // crew id because a crew's row number can change with the standing.
    SelectionKeeper keep(m_table, CombinedModel::CrewIdRole);
    // The same discipline list goes to the model and to combinedLines(), so columns and row cells
    // agree; pass both from one read.
    m_model->setDisciplines(disciplines);
    m_model->setRows(combinedLines(standing, disciplines));
    m_model->setLocked(resultStatus(db, kCombined, m_categoryId) == ProtocolStatus::Official);
    m_table->fitHeight();
}

// Returns true only after the transaction has gone through without an exception. An unknown crew
// gives false silently, a failed write gives false with an error notification.
bool CombinedStandingPanel::writeRank(CrewId crewId, const QString& rank)
{
    const auto& rows = m_model->rows();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const CombinedLine& r) { return r.crewId == crewId; });
    if (found == rows.end())
        return false;
    // Built before the write, while the model's row still holds the old rank. A first rank "КМС"
    // gives "«—» → «КМС»". The three-argument arg() substitutes in one pass, so a percent sign in
    // a crew label is not taken for a placeholder.
    const QString change = QStringLiteral("%1: выполнение разряда «%2» → «%3»")
                               .arg(found->label, rankOrDash(found->rankEarned), rankOrDash(rank));
    try {
        Database& db = m_file.db();
        // The rank and its journal entry share one transaction, so that neither is stored without
        // the other.
        db.transaction([&] {
            setRankEarned(db, crewId, kCombined, rank);
            // A clock set in the context takes precedence; systemClock() serves when none is set.
            logResultChange(db, kCombined, m_categoryId, change, m_ctx.clock ? m_ctx.clock() : systemClock());
        });
    } catch (...) {
        m_ctx.error(QStringLiteral("Не удалось сохранить разряд: %1").arg(errorText(std::current_exception())));
        return false;
    }
    return true;
}

void CombinedStandingPanel::openNoFinishRule()
{
    // Built once and reopened afterwards. It is a child of this panel, so it goes when the panel
    // does.
    if (!m_ruleDialog) {
        m_ruleDialog = new ModalDialog(this);
        m_ruleDialog->setObjectName(QStringLiteral("noFinishRuleDialog"));
        m_ruleDialog->setTitle(kNoFinishRuleTitle);
        m_ruleDialog->setOnClose([this] { m_ruleDialog->setOpen(false); });
        m_ruleDialog->setContentFactory([] {
            auto* text = new QLabel(kNoFinishRuleText);
            text->setObjectName(QStringLiteral("noFinishRuleText"));
            text->setWordWrap(true);
            return ModalDialog::Content{text, {}, nullptr};
        });
    }
    m_ruleDialog->setOpen(true);
}

} // namespace plyx::ui
