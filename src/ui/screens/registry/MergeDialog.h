#pragma once

#include "ui/controls/ModalDialog.h"

#include <QString>

#include <functional>
#include <vector>

namespace plyx::ui {

// One record offered for merging: its full name and the details that tell
// two namesakes apart, already joined (" · 01.02.2003 · Москва"), or empty.
struct MergeCandidate {
    QString id;
    QString name;
    QString details;

    bool operator==(const MergeCandidate&) const = default;
};

// "Объединить записи": the explanation, then one card per record with its
// summary (the name in bold, the details muted, wrapping as running text)
// and the primary button "Оставить эту", which hands the caller the id to
// keep. The caller owns the open flag and does the merging; closing changes
// nothing.
//
// Object names: "mergeText", per record "mergeCard_{id}",
// "mergeSummary_{id}" (its accessible name is the summary as plain text),
// "mergeKeepButton_{id}"; the dialog is named by its owner.
class MergeDialog final : public ModalDialog {
    Q_OBJECT
public:
    explicit MergeDialog(QWidget* parent = nullptr);

    // While open, different candidates rebuild the cards; the same ones
    // leave them alone.
    void setCandidates(std::vector<MergeCandidate> candidates);
    const std::vector<MergeCandidate>& candidates() const { return m_candidates; }
    void setOnKeep(std::function<void(const QString& keptId)> onKeep);

private:
    Content buildContent();

    std::vector<MergeCandidate> m_candidates;
    std::function<void(const QString&)> m_onKeep;
};

} // namespace plyx::ui
