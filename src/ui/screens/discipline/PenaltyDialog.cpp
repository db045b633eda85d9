/*
 * Edits the penalties of one run in a modal form and hands the result to a callback on save.
 * openFor and openForSlalom put their arguments into members and then open the dialog;
 * buildContent, registered as the content factory, creates the rows from those members. Edits run
 * updateTotals, which recomputes the sums from the text in the fields, so the widgets hold the
 * working state and m_initial stays as it was passed in. Saving collects entries(), closes the
 * dialog and then calls the callback of the current mode. That mode is m_slalom, which also
 * decides whether a gate editor sits above the penalty grid.
 */
#include "ui/screens/discipline/PenaltyDialog.h"

#include "core/text.h"
#include "ui/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace plyx::ui {

namespace {

// The penalty code whose seconds are typed by the user; rows with another code show the fixed
// seconds of their type.
const QString kOther = u"other"_s;

// A count or seconds field: anything but a whole number of at least 0 reads as 0.
int fieldNumber(const QLineEdit* field)
{
    // An emptied field is a normal state while typing: toInt fails on it, and the result is the
    // same as for a typed 0.
    bool ok = false;
    const int value = field->text().trimmed().toInt(&ok);
    return ok && value > 0 ? value : 0;
}

QLineEdit* numberField(const QString& name, int value, QWidget* parent)
{
    auto* field = new QLineEdit(value > 0 ? QString::number(value) : u"0"_s, parent);
    field->setObjectName(name);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    // Up to four digits, so 9999 is the largest number that can be typed. An empty field passes
    // too and is read as 0 by fieldNumber. The field is the validator's parent and deletes it.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,4}"_s), field));
    field->setAlignment(Qt::AlignCenter);
    field->setFixedWidth(72);
    return field;
}

} // namespace

PenaltyDialog::PenaltyDialog(QWidget* parent)
    : ModalDialog(parent)
{
    setObjectName(u"penaltyDialog"_s);
    setOnClose([this] { setOpen(false); });
    // The factory runs after construction, so buildContent works with the members as the open
    // functions have left them.
    setContentFactory([this] { return buildContent(); });
}

void PenaltyDialog::openFor(const QString& crewLabel, const QString& discipline,
                            const std::vector<RunPenalty>& penalties, SaveCallback onSave)
{
    // A dialog still open for another crew is closed before the members change, and the reopening
    // below starts from the new ones.
    setOpen(false);
    m_discipline = discipline;
    m_initial = penalties;
    m_onSave = std::move(onSave);
    m_slalom = false;
    // Each open function drops the callback of the other mode, so a save cannot reach one left
    // from an earlier opening.
    m_onSlalomSave = nullptr;
    setWide(false);
    setTitle(u"Штрафы: %1"_s.arg(crewLabel));
    // Everything buildContent reads has to be in place before this call. The lines after it count
    // on m_lines being filled on return.
    setOpen(true);
    // The first count takes the keyboard with its "0" selected: a typed 2 reads 2, not 02.
    if (!m_lines.empty()) {
        m_lines.front().count->setFocus(Qt::TabFocusReason);
        m_lines.front().count->selectAll();
    }
}

void PenaltyDialog::openForSlalom(const QString& crewLabel, const std::vector<RunPenalty>& penalties, int gateCount,
                                  const std::vector<int>& cells, SlalomSaveCallback onSave)
{
    setOpen(false);
    m_discipline = u"slalom"_s;
    m_initial = penalties;
    m_onSave = nullptr;
    m_slalom = true;
    m_gateCount = gateCount;
    // The gate count and cells only seed the editor; on save the edited values are read back from
    // it.
    m_gateCells = cells;
    m_onSlalomSave = std::move(onSave);
    setWide(true); // room for fifteen gates
    setTitle(u"Штрафы: %1"_s.arg(crewLabel));
    setOpen(true);
    // The gates are what the judges' sheet carries first.
    if (m_gates && m_gates->cell(1))
        m_gates->cell(1)->setFocus(Qt::TabFocusReason);
}

ModalDialog::Content PenaltyDialog::buildContent()
{
    // These pointers belong to the content of an earlier opening. With m_gates null, totalCs adds
    // up the penalties alone.
    m_lines.clear();
    m_gates = nullptr;
    auto* body = new QWidget;
    auto* grid = new QGridLayout;
    if (m_slalom) {
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        m_gates = new GateEditor(body);
        // The state goes in before the callback is attached, so that seeding the editor cannot run
        // updateTotals while the rows of this build are still to come.
        m_gates->setState(m_gateCount, m_gateCells);
        m_gates->setCallbacks(nullptr, [this](const std::vector<int>&) { updateTotals(); });
        column->addWidget(m_gates);
        column->addLayout(grid);
    } else {
        body->setLayout(grid);
    }
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(0, 1);
    const QStringList headers = {m_slalom ? u"Прочие нарушения"_s : u"Нарушение"_s, u"Сколько раз"_s, u"Секунд"_s, u"Итого"_s};
    for (int c = 0; c < headers.size(); ++c) {
        auto* header = new QLabel(headers[c], body);
        header->setProperty("plyxRole", u"caption"_s);
        grid->addWidget(header, 0, c);
    }

    int gridRow = 1;
    for (const PenaltyType& type : penaltiesFor(m_discipline)) {
        Line line;
        line.type = type;
        // A type with no stored entry starts at 0. If a code were stored twice, the first entry
        // would be shown.
        const auto stored = std::find_if(m_initial.begin(), m_initial.end(),
                                         [&](const RunPenalty& p) { return p.code == type.code; });
        const int count = stored != m_initial.end() ? stored->count : 0;

        // The row's cells sit on one strip so that a given penalty is highlighted as a whole.
        line.row = new QWidget(body);
        line.row->setObjectName(u"penaltyRow_"_s + type.code);
        line.row->setAttribute(Qt::WA_StyledBackground);
        // The strip spans all columns and shares its grid cells with the label and fields. It is
        // created before them because later siblings are drawn on top of earlier ones.
        grid->addWidget(line.row, gridRow, 0, 1, headers.size());

        auto* label = new QLabel(body);
        // Rich text is needed to mute the rule reference, so both parts are escaped; a "<" in a
        // label would otherwise be read as markup.
        label->setTextFormat(Qt::RichText);
        QString text = type.label.toHtmlEscaped();
        if (!type.rule.isEmpty())
            text += u" <span style=\"color:%1\">%2</span>"_s.arg(
                currentPalette().muted.name(), formatRuleReferences(u"(%1)"_s.arg(type.rule)).toHtmlEscaped());
        label->setText(text);
        label->setWordWrap(true);
        grid->addWidget(label, gridRow, 0);

        line.count = numberField(u"penaltyCount_"_s + type.code, count, body);
        line.count->setAccessibleName(type.label);
        grid->addWidget(line.count, gridRow, 1);
        connect(line.count, &QLineEdit::textChanged, this, [this] { updateTotals(); });

        if (type.code == kOther) {
            const int seconds = stored != m_initial.end() ? stored->seconds.value_or(0) : 0;
            line.seconds = numberField(u"penaltySeconds_other"_s, seconds, body);
            line.seconds->setAccessibleName(u"Секунд за прочее"_s);
            grid->addWidget(line.seconds, gridRow, 2);
            connect(line.seconds, &QLineEdit::textChanged, this, [this] { updateTotals(); });
        } else {
            auto* seconds = new QLabel(u"%1 с"_s.arg(type.seconds.value_or(0)), body);
            seconds->setProperty("plyxRole", u"muted"_s);
            seconds->setAlignment(Qt::AlignCenter);
            grid->addWidget(seconds, gridRow, 2);
        }

        line.total = new QLabel(body);
        line.total->setObjectName(u"penaltyRowTotal_"_s + type.code);
        grid->addWidget(line.total, gridRow, 3);
        m_lines.push_back(line);
        ++gridRow;
    }

    auto* sumTitle = new QLabel(u"Итого штраф"_s, body);
    QFont bold = sumTitle->font();
    bold.setBold(true);
    sumTitle->setFont(bold);
    grid->addWidget(sumTitle, gridRow, 0, 1, 3);
    m_total = new QLabel(body);
    m_total->setObjectName(u"penaltyTotalLabel"_s);
    m_total->setFont(bold);
    grid->addWidget(m_total, gridRow, 3);
    // The fields got their text before their signals were connected, so the stored penalties need
    // this call to show their sums and highlights.
    updateTotals();

    auto* cancel = new QPushButton(u"Отмена"_s);
    cancel->setObjectName(u"penaltyCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { setOpen(false); });
    auto* save = new QPushButton(u"Сохранить"_s);
    save->setObjectName(u"penaltySaveButton"_s);
    save->setProperty("kind", u"primary"_s);
    connect(save, &QPushButton::clicked, this, [this] {
        // The entries, gate values and callback are copied before setOpen(false), because the
        // fields live with the content. A copied callback may also reopen this dialog, which
        // replaces the member, while it runs.
        const std::vector<RunPenalty> chosen = entries();
        if (m_slalom) {
            const int gateCount = m_gates ? m_gates->gateCount() : m_gateCount;
            const std::vector<int> cells = m_gates ? m_gates->cells() : m_gateCells;
            SlalomSaveCallback onSave = m_onSlalomSave;
            setOpen(false);
            if (onSave)
                onSave(chosen, gateCount, cells);
            return;
        }
        SaveCallback onSave = m_onSave;
        setOpen(false);
        if (onSave)
            onSave(chosen);
    });
    return Content{body, {cancel, save}, save};
}

// A row with count 0 is left out whatever its seconds say: "other" with 30 seconds and count 0
// yields no entry.
std::vector<RunPenalty> PenaltyDialog::entries() const
{
    std::vector<RunPenalty> out;
    for (const Line& line : m_lines) {
        const int count = fieldNumber(line.count);
        if (count == 0)
            continue;
        RunPenalty penalty;
        penalty.code = line.type.code;
        penalty.count = count;
        // Typed seconds travel with the entry; for a fixed penalty the field is left at its
        // default.
        if (line.seconds)
            penalty.seconds = fieldNumber(line.seconds);
        out.push_back(penalty);
    }
    return out;
}

Cs PenaltyDialog::totalCs() const
{
    if (m_gates)
        return penaltyTotalCs(entries()) + gateCellsTotalCs(m_gates->cells());
    return penaltyTotalCs(entries());
}

void PenaltyDialog::updateTotals()
{
    const ThemePalette& palette = currentPalette();
    for (const Line& line : m_lines) {
        const int count = fieldNumber(line.count);
        const int seconds = line.seconds ? fieldNumber(line.seconds) : line.type.seconds.value_or(0);
        // The factor 100 turns seconds into hundredths: 3 penalties of 5 s give 3 × 5 × 100 =
        // 1500.
        line.total->setText(count > 0 ? u"%1 × %2 с = %3"_s.arg(count).arg(seconds).arg(
                                            formatDuration(Cs(count) * seconds * 100))
                                      : QString());
        const bool given = count > 0;
        // The "given" property remembers the last highlight, so the style sheet is set again only
        // when the count moves between zero and non-zero. An unset property reads as false, which
        // matches a fresh row without a style.
        if (line.row->property("given").toBool() != given) {
            line.row->setProperty("given", given);
            line.row->setStyleSheet(given ? u"QWidget#%1 { background: %2; border-radius: 6px; }"_s.arg(
                                                line.row->objectName(), palette.warningBackground.name())
                                          : QString());
        }
    }
    if (m_total)
        m_total->setText(formatDuration(totalCs()));
}

} // namespace plyx::ui
