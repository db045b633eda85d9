#include "ui/screens/parallel/HeatCard.h"

#include "core/penalties.h"
#include "core/runs.h"
#include "core/times.h"
#include "ui/Refresh.h"
#include "ui/Theme.h"
#include "ui/screens/discipline/DisciplineFields.h"
#include "ui/screens/discipline/ResultFields.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace plyx::ui {

namespace {

const QString kLaneChoiceTip = QStringLiteral(
    "Приоритет — право выбора стартовой дорожки: лучший в спринте, дальше — лучший в предыдущем заезде (правила, "
    "раздел V, п. 15.6, 15.7)");

QLabel* muted(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("plyxRole", QStringLiteral("muted"));
    return label;
}

void setShown(QWidget* widget, bool shown)
{
    if (widget->isVisibleTo(widget->parentWidget()) != shown)
        widget->setVisible(shown);
}

template <typename W>
void setText(W* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void setEnabledIf(QWidget* widget, bool enabled)
{
    if (widget->isEnabled() != enabled)
        widget->setEnabled(enabled);
}

void setRole(QWidget* widget, const QString& role)
{
    if (widget->property("plyxRole").toString() == role)
        return;
    widget->setProperty("plyxRole", role);
    repolish(widget);
}

QString labelOf(const std::map<CrewId, Crew>& crews, CrewId id)
{
    const auto found = crews.find(id);
    return found != crews.end() ? crewLabel(found->second) : QStringLiteral("№?");
}

// After a commit the field shows what was stored, in its usual form: the
// refresh that stored it left the focused field's text alone.
void showStored(const QPointer<ClockCsField>& field)
{
    if (!field)
        return;
    const QString stored = formatClockCs(field->value());
    if (field->text() != stored || field->isModified())
        field->setText(stored);
}

} // namespace

QString heatStateText(const HeatView& heat, const std::map<CrewId, Crew>& crews)
{
    if (heat.state != HeatState::Done || !heat.winner)
        return heatStateLabel(heat.state);
    QString text = isFinalRound(heat.round) ? QStringLiteral("Победитель") : QStringLiteral("Проходит");
    text += QStringLiteral(": ") + labelOf(crews, *heat.winner);
    if (heat.decided)
        text += QStringLiteral(" (по решению секретаря)");
    return text;
}

HeatCard::HeatCard(const HeatActions& actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
{
    setProperty("plyxRole", QStringLiteral("card"));
    setAttribute(Qt::WA_StyledBackground);
    build();
}

void HeatCard::build()
{
    auto* column = new QVBoxLayout(this);
    m_column = column;
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("heatTitle"));
    m_title->setProperty("plyxRole", QStringLiteral("caption"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    header->addWidget(m_title);
    header->addSpacing(8);
    auto* plannedCaption = muted(QStringLiteral("Время по расписанию"), this);
    header->addWidget(plannedCaption);
    m_planned = new ClockTimeField(this);
    m_planned->setObjectName(QStringLiteral("heatPlannedField"));
    m_planned->setAllowEmpty(true);
    m_planned->setFixedWidth(100);
    m_planned->setAccessibleName(QStringLiteral("Время по расписанию"));
    plannedCaption->setBuddy(m_planned);
    header->addWidget(m_planned);
    header->addSpacing(8);
    m_startCaption = muted(QStringLiteral("Старт по часам"), this);
    header->addWidget(m_startCaption);
    m_start = new ClockCsField(this);
    m_start->setObjectName(QStringLiteral("heatStartField"));
    m_start->setColumnKey(QStringLiteral("heat-start"));
    m_start->setFixedWidth(ClockCsField::kWidth);
    m_start->setAccessibleName(QStringLiteral("Старт по часам"));
    m_startCaption->setBuddy(m_start);
    header->addWidget(m_start);
    header->addSpacing(8);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("heatStateLabel"));
    m_state->setWordWrap(true);
    header->addWidget(m_state, 1);
    column->addLayout(header);

    m_waiting = muted(QString(), this);
    m_waiting->setObjectName(QStringLiteral("heatWaitingLabel"));
    column->addWidget(m_waiting);

    m_table = new QWidget(this);
    m_table->setObjectName(QStringLiteral("heatTable"));
    auto* grid = new QGridLayout(m_table);
    m_grid = grid;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    const QStringList headers = {QStringLiteral("Ст. №"),  QStringLiteral("Экипаж"),  QStringLiteral("Финиш"),
                                 QStringLiteral("Время"),  QStringLiteral("Штрафы"),  QStringLiteral("Исход"),
                                 QStringLiteral("Результат")};
    for (int c = 0; c < headers.size(); ++c) {
        auto* label = muted(headers[c], m_table);
        QFont f = label->font();
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        label->setFont(f);
        grid->addWidget(label, 0, c);
    }
    grid->setColumnMinimumWidth(0, 48);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(3, 72);
    grid->setColumnMinimumWidth(6, 80);

    for (int s = 0; s < 2; ++s) {
        Side& side = m_sides[static_cast<std::size_t>(s)];
        const QString suffix = QStringLiteral("_%1").arg(s);
        const int row = s + 1;
        side.number = new QLabel(m_table);
        side.number->setObjectName(QStringLiteral("heatNumber") + suffix);
        grid->addWidget(side.number, row, 0);

        side.crewBox = new QWidget(m_table);
        auto* names = new QVBoxLayout(side.crewBox);
        names->setContentsMargins(0, 0, 0, 0);
        names->setSpacing(0);
        side.crew = new QLabel(side.crewBox);
        side.crew->setObjectName(QStringLiteral("heatCrew") + suffix);
        side.crew->setTextFormat(Qt::RichText);
        names->addWidget(side.crew);
        side.note = muted(QString(), side.crewBox);
        side.note->setObjectName(QStringLiteral("heatCrewNote") + suffix);
        QFont small = side.note->font();
        small.setPixelSize(12);
        side.note->setFont(small);
        names->addWidget(side.note);
        grid->addWidget(side.crewBox, row, 1);

        side.finish = new ClockCsField(m_table);
        side.finish->setObjectName(QStringLiteral("heatFinish") + suffix);
        side.finish->setFixedWidth(ClockCsField::kWidth);
        side.finish->setAccessibleName(QStringLiteral("Финиш"));
        grid->addWidget(side.finish, row, 2);

        side.time = muted(QString(), m_table);
        side.time->setObjectName(QStringLiteral("heatTime") + suffix);
        grid->addWidget(side.time, row, 3);

        side.penalties = new QPushButton(m_table);
        side.penalties->setObjectName(QStringLiteral("heatPenalties") + suffix);
        side.penalties->setAccessibleName(QStringLiteral("Штрафы"));
        side.penalties->setMinimumWidth(96);
        grid->addWidget(side.penalties, row, 4);

        side.outcome = new ChoiceSelect(m_table);
        side.outcome->setObjectName(QStringLiteral("heatOutcome") + suffix);
        side.outcome->setAccessibleName(QStringLiteral("Исход"));
        side.outcome->setModel(m_actions.outcomes); // one list for every card
        side.outcome->setFixedWidth(230);
        grid->addWidget(side.outcome, row, 5);

        side.result = new QLabel(m_table);
        side.result->setObjectName(QStringLiteral("heatResult") + suffix);
        grid->addWidget(side.result, row, 6);

        side.finish->setOnChange([this, s](OptCs finish) {
            if (m_filling || !m_actions.finish)
                return;
            QPointer<ClockCsField> field = m_sides[static_cast<std::size_t>(s)].finish;
            m_actions.finish(m_heat, s, finish);
            showStored(field);
        });
        connect(side.finish, &ClockCsField::entered, this, [this, s] {
            if (m_actions.finishEntered)
                m_actions.finishEntered(m_heat, s);
        });
        connect(side.penalties, &QPushButton::clicked, this, [this, s] {
            if (m_actions.penalties)
                m_actions.penalties(m_heat, s);
        });
        connect(side.outcome, &QComboBox::activated, this, [this, s](int index) {
            if (!m_filling && m_actions.outcome)
                m_actions.outcome(m_heat, s, m_sides[static_cast<std::size_t>(s)].outcome->itemData(index).toString());
        });
    }
    column->addWidget(m_table);

    m_planned->setOnChange([this](const QString& time) {
        if (!m_filling && m_actions.plannedTime)
            m_actions.plannedTime(m_heat, time);
    });
    m_start->setOnChange([this](OptCs start) {
        if (m_filling || !m_actions.start)
            return;
        QPointer<ClockCsField> field = m_start;
        m_actions.start(m_heat, start);
        showStored(field);
    });
}

// The rows of the secretary's decision, the source of an unknown side: made
// when first needed, most heats of a raced bracket never show them.

void HeatCard::makeDecisionRow()
{
    m_decisionRow = new QWidget(this);
    m_decisionRow->setObjectName(QStringLiteral("heatDecisionRow"));
    auto* decision = new QHBoxLayout(m_decisionRow);
    decision->setContentsMargins(0, 4, 0, 0);
    decision->setSpacing(8);
    decision->addWidget(new QLabel(QStringLiteral("Победитель по решению секретаря:"), m_decisionRow));
    for (int s = 0; s < 2; ++s) {
        QPushButton*& button = m_sides[static_cast<std::size_t>(s)].decide;
        button = new QPushButton(m_decisionRow);
        button->setObjectName(QStringLiteral("heatDecide_%1").arg(s));
        decision->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, s] {
            if (m_actions.decide)
                m_actions.decide(m_heat, s, m_reason->text().trimmed());
        });
    }
    m_reason = new QLineEdit(m_decisionRow);
    m_reason->setObjectName(QStringLiteral("heatDecisionReason"));
    m_reason->setAccessibleName(QStringLiteral("Основание"));
    m_reason->setPlaceholderText(QStringLiteral("основание"));
    m_reason->setMinimumWidth(220);
    m_reason->setText(kDecisionReasonDefault);
    decision->addWidget(m_reason, 1);
    m_decisionRow->hide();
    m_column->insertWidget(3, m_decisionRow); // after the table, before the decided row
}

void HeatCard::makeDecidedRow()
{
    m_decidedRow = new QWidget(this);
    m_decidedRow->setObjectName(QStringLiteral("heatDecidedRow"));
    auto* decided = new QHBoxLayout(m_decidedRow);
    decided->setContentsMargins(0, 0, 0, 0);
    decided->setSpacing(12);
    m_decidedReason = muted(QString(), m_decidedRow);
    m_decidedReason->setObjectName(QStringLiteral("heatDecidedReason"));
    decided->addWidget(m_decidedReason);
    m_undo = new QPushButton(QStringLiteral("Снять решение"), m_decidedRow);
    m_undo->setObjectName(QStringLiteral("heatUndoDecisionButton"));
    decided->addWidget(m_undo);
    decided->addStretch(1);
    m_decidedRow->hide();
    m_column->addWidget(m_decidedRow);
    connect(m_undo, &QPushButton::clicked, this, [this] {
        if (m_actions.undoDecision)
            m_actions.undoDecision(m_heat);
    });
}

void HeatCard::clearTyping()
{
    if (m_reason)
        m_reason->setText(kDecisionReasonDefault);
    for (Side& side : m_sides)
        side.finish->setModified(false);
    m_start->setModified(false);
}

QLabel* HeatCard::sourceLabel(int side)
{
    Side& s = m_sides[static_cast<std::size_t>(side)];
    if (!s.source) {
        s.source = muted(QString(), m_table);
        s.source->setObjectName(QStringLiteral("heatSource_%1").arg(side));
        m_grid->addWidget(s.source, side + 1, 0, 1, 7);
    }
    return s.source;
}

void HeatCard::setHeat(const HeatView& heat, const std::map<CrewId, Crew>& crews, const std::set<CrewId>& removed,
                       bool locked)
{
    m_filling = true;
    m_heat = heat.heat;
    m_round = heat.round;
    setObjectName(QStringLiteral("heatCard_%1").arg(heat.heat));
    setText(m_title, QStringLiteral("Заезд %1").arg(heat.heat));

    m_planned->setValue(heat.plannedTime.left(5));
    const bool waiting = heat.state == HeatState::Waiting;
    setShown(m_startCaption, !waiting);
    setShown(m_start, !waiting);
    m_start->setHint(heat.plannedTime.isEmpty() ? OptCs() : parseClockCs(heat.plannedTime));
    m_start->setValue(heat.startCs);
    setEnabledIf(m_start, !locked);

    setText(m_state, heatStateText(heat, crews));
    setRole(m_state, heat.state == HeatState::Done ? QStringLiteral("success") : QStringLiteral("muted"));

    // Where each side's crew comes from, or the crew when known.
    std::array<QString, 2> sideTexts;
    for (std::size_t s = 0; s < 2; ++s)
        sideTexts[s] = heat.crews[s] ? labelOf(crews, *heat.crews[s]) : heat.sources[s];
    setText(m_waiting, sideTexts[0] + QStringLiteral(" — ") + sideTexts[1]);
    setShown(m_waiting, waiting);
    setShown(m_table, !waiting);
    setEnabledIf(m_table, !locked);

    for (std::size_t s = 0; s < 2; ++s) {
        Side& side = m_sides[s];
        const std::optional<LaneView>& lane = heat.lanes[s];
        const bool known = lane.has_value();
        if (!known || side.source) {
            QLabel* source = sourceLabel(static_cast<int>(s));
            setText(source, heat.sources[s]);
            setShown(source, !known);
        }
        for (QWidget* w : std::initializer_list<QWidget*>{side.number, side.crewBox, side.finish, side.time,
                                                          side.penalties, side.outcome, side.result})
            setShown(w, known);
        if (!known)
            continue;
        const auto found = crews.find(lane->crew);
        const Crew* crew = found != crews.end() ? &found->second : nullptr;
        const bool isRemoved = removed.contains(lane->crew);
        setText(side.number, crew && crew->startNumber ? QString::number(*crew->startNumber) : QStringLiteral("—"));
        const bool winner = heat.winner && *heat.winner == lane->crew;
        QString name = crew ? crew->team.name.toHtmlEscaped() : QString();
        if (winner)
            name = QStringLiteral("<b>%1</b>").arg(name);
        if (crew && crew->outOfCompetition)
            name += QStringLiteral(" <b>%1</b>").arg(CrewNameCell::kMark);
        setText(side.crew, name);
        side.crew->setToolTip(crew && crew->outOfCompetition ? CrewNameCell::kToolTip : QString());
        setRole(side.crew, crew && crew->outOfCompetition ? QStringLiteral("danger")
                                                          : (winner ? QStringLiteral("success") : QString()));
        QString note = QStringLiteral("посев %1").arg(lane->seed);
        if (lane->choosesLane)
            note += QStringLiteral(" · приоритет");
        if (isRemoved)
            note += QStringLiteral(" · снят на соревнования");
        setText(side.note, note);
        side.note->setToolTip(lane->choosesLane ? kLaneChoiceTip : QString());

        side.finish->setColumnKey(QStringLiteral("finish-%1").arg(heat.heat));
        side.finish->setRequired(!isRemoved && lane->status == QLatin1String("ok") && !lane->timeCs);
        side.finish->setValue(lane->finishCs);
        if (side.finish->isReadOnly() != isRemoved)
            side.finish->setReadOnly(isRemoved);
        setText(side.time, formatDuration(lane->timeCs));
        setText(side.penalties, penaltyButtonText(lane->penalties, lane->penaltyCs));
        setEnabledIf(side.penalties, !isRemoved);
        const RunOutcome& outcome = outcomeOf(lane->status, lane->forcedLast, lane->forcedLastReason);
        const int index = side.outcome->findData(outcome.id);
        if (index != side.outcome->currentIndex())
            side.outcome->setCurrentIndex(index);
        setEnabledIf(side.outcome, !isRemoved);
        setText(side.result, lane->resultCs ? formatDuration(lane->resultCs) : runStatusShort(lane->status));
    }

    const bool deciding = heat.state == HeatState::Decision;
    if (deciding && !m_decisionRow)
        makeDecisionRow();
    if (m_decisionRow) {
        if (deciding && !m_decisionRow->isVisibleTo(this) && !m_reason->hasFocus())
            m_reason->setText(kDecisionReasonDefault); // each new decision starts from the usual basis
        setShown(m_decisionRow, deciding);
        setEnabledIf(m_decisionRow, !locked);
        if (deciding)
            for (std::size_t s = 0; s < 2; ++s)
                if (heat.crews[s])
                    setText(m_sides[s].decide, labelOf(crews, *heat.crews[s]));
    }

    if (heat.decided && !m_decidedRow)
        makeDecidedRow();
    if (m_decidedRow) {
        setShown(m_decidedRow, heat.decided);
        setText(m_decidedReason, QStringLiteral("Основание: %1")
                                     .arg(heat.decisionReason.isEmpty() ? QStringLiteral("—") : heat.decisionReason));
        setEnabledIf(m_undo, !locked);
    }
    m_filling = false;
}

} // namespace plyx::ui
