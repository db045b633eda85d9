#pragma once

// The penalties of one run in the sprint or the long race: how many times
// each penalty of the discipline was given (and the seconds of "Прочее"),
// with the running total. Saving hands the entries given at least once, in
// catalogue order, to the callback; the dialog itself writes nothing.
//
// Object names: "penaltyDialog", "penaltyCount_{code}", "penaltySeconds_other",
// "penaltyRowTotal_{code}", "penaltyTotalLabel", "penaltySaveButton",
// "penaltyCancelButton".

#include "core/penalties.h"
#include "ui/controls/ModalDialog.h"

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
    std::vector<Line> m_lines;
    QLabel* m_total = nullptr;
};

} // namespace plyx::ui
