#pragma once

// One heat of the parallel sprint as a framed block: its number, planned
// time, the common clock start and its state; a heat waiting for its crews
// shows where they come from; otherwise one row per side with the finish,
// time, penalties, outcome and result, the secretary's decision when the
// results leave the heat undecided, and the decision's basis with its undo.
// The card only shows and asks: every change goes to the panel's actions.
// Updated in place on every refresh, so typing and focus survive.
//
// Object names (N = heat number, s = side 0 or 1): "heatCard_N",
// "heatTitle", "heatPlannedField", "heatStartField", "heatStateLabel",
// "heatWaitingLabel", "heatTable", "heatSource_s", "heatNumber_s",
// "heatCrew_s", "heatCrewNote_s", "heatFinish_s", "heatTime_s",
// "heatPenalties_s", "heatOutcome_s", "heatResult_s", "heatDecisionRow",
// "heatDecide_s", "heatDecisionReason", "heatDecidedRow",
// "heatDecidedReason", "heatUndoDecisionButton" (the decision rows exist
// once the heat first needed them).

#include "core/entities.h"
#include "core/parallel/parallel.h"

#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <set>

class QAbstractItemModel;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class QLineEdit;
class QPushButton;

namespace plyx::ui {

class ChoiceSelect;
class ClockCsField;
class ClockTimeField;

// What the card's controls ask for, by heat number and side.
struct HeatActions {
    QAbstractItemModel* outcomes = nullptr; // the run outcomes by label, with their ids
    std::function<void(int heat, const QString& hhmm)> plannedTime;
    std::function<void(int heat, OptCs start)> start;
    std::function<void(int heat, int side, OptCs finish)> finish;
    std::function<void(int heat, int side)> finishEntered; // Enter: on to the next field
    std::function<void(int heat, int side)> penalties;
    std::function<void(int heat, int side, const QString& outcomeId)> outcome;
    std::function<void(int heat, int side, const QString& reason)> decide;
    std::function<void(int heat)> undoDecision;
};

inline const QString kDecisionReasonDefault = QStringLiteral("фотофиниш, V.10.5");

class HeatCard : public QWidget {
    Q_OBJECT
public:
    HeatCard(const HeatActions& actions, QWidget* parent = nullptr);

    // Shows the heat; `removed` are the crews disqualified from the event.
    void setHeat(const HeatView& heat, const std::map<CrewId, Crew>& crews, const std::set<CrewId>& removed,
                 bool locked);
    // Drops what was typed but not stored (for a card reused by another category).
    void clearTyping();
    int heat() const { return m_heat; }
    const QString& round() const { return m_round; }
    ClockCsField* finishField(int side) const { return m_sides[static_cast<std::size_t>(side)].finish; }
    ClockCsField* startField() const { return m_start; }

private:
    struct Side {
        QLabel* source = nullptr;
        QLabel* number = nullptr;
        QWidget* crewBox = nullptr;
        QLabel* crew = nullptr;
        QLabel* note = nullptr;
        ClockCsField* finish = nullptr;
        QLabel* time = nullptr;
        QPushButton* penalties = nullptr;
        ChoiceSelect* outcome = nullptr;
        QLabel* result = nullptr;
        QPushButton* decide = nullptr;
    };

    void build();
    void makeDecisionRow();
    void makeDecidedRow();
    QLabel* sourceLabel(int side);

    const HeatActions& m_actions;
    int m_heat = 0;
    QString m_round;
    QLabel* m_title = nullptr;
    ClockTimeField* m_planned = nullptr;
    QLabel* m_startCaption = nullptr;
    ClockCsField* m_start = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_waiting = nullptr;
    QVBoxLayout* m_column = nullptr;
    QGridLayout* m_grid = nullptr;
    QWidget* m_table = nullptr;
    std::array<Side, 2> m_sides;
    QWidget* m_decisionRow = nullptr;
    QLineEdit* m_reason = nullptr;
    QWidget* m_decidedRow = nullptr;
    QLabel* m_decidedReason = nullptr;
    QPushButton* m_undo = nullptr;
    bool m_filling = false;
};

// "Победитель: №1 Вятка", "Проходит: … (по решению секретаря)", or the
// label of the heat's state.
QString heatStateText(const HeatView& heat, const std::map<CrewId, Crew>& crews);

} // namespace plyx::ui
