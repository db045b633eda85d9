#pragma once

// The penalties of one run in the sprint or the long race: how many times
// each penalty of the discipline was given (and the seconds of "Прочее"),
// with the running total. Saving hands the entries given at least once, in
// catalogue order, to the callback; the dialog itself writes nothing.
//
// Object names: "penaltyDialog", "penaltyCount_{code}", "penaltySeconds_other",
// "penaltyRowTotal_{code}", "penaltyTotalLabel", "penaltySaveButton",
// "penaltyCancelButton"; in the slalom the "gateEditor" comes first.

#include "core/penalties.h"
#include "ui/controls/ModalDialog.h"
#include "ui/screens/discipline/GateEditor.h"

#include <QPointer>

#include <functional>
#include <map>
#include <vector>

class QLabel;
class QLineEdit;

namespace plyx::ui {

class PenaltyDialog : public ModalDialog {
    Q_OBJECT
public:
    using SaveCallback = std::function<void(const std::vector<RunPenalty>& penalties)>;

    explicit PenaltyDialog(QWidget* parent = nullptr);

    // Opens for a crew with the run's stored penalties as the working state.
    void openFor(const QString& crewLabel, const QString& discipline, const std::vector<RunPenalty>& penalties,
                 SaveCallback onSave);

    // The slalom: the gate row of the attempt first; saving also hands over
    // the gate count and the cells.
    using SlalomSaveCallback = std::function<void(const std::vector<RunPenalty>& penalties, int gateCount,
                                                  const std::vector<int>& cells)>;
    void openForSlalom(const QString& crewLabel, const std::vector<RunPenalty>& penalties, int gateCount,
                       const std::vector<int>& cells, SlalomSaveCallback onSave);

    // Null outside the slalom.
    GateEditor* gateEditor() const { return m_gates; }

    // The entries as they would be saved now.
    std::vector<RunPenalty> entries() const;
    Cs totalCs() const;

private:
    Content buildContent();
    void updateTotals();

    struct Line {
        PenaltyType type;
        QLineEdit* count = nullptr;
        QLineEdit* seconds = nullptr; // "other" only
        QLabel* total = nullptr;
        QWidget* row = nullptr;
    };

    QString m_discipline;
    std::vector<RunPenalty> m_initial;
    SaveCallback m_onSave;
    bool m_slalom = false;
    int m_gateCount = 0;
    std::vector<int> m_gateCells;
    SlalomSaveCallback m_onSlalomSave;
    QPointer<GateEditor> m_gates; // lives with the content
    std::vector<Line> m_lines;
    QLabel* m_total = nullptr;
};

} // namespace plyx::ui
