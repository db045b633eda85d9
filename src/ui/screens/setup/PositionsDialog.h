#pragma once

#include "core/entities.h"
#include "ui/controls/ModalDialog.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace plyx::ui {

// The positions one judge holds on the panel: "Должности: {ФИО}", a note on
// which positions may be combined, then a check box per position in two
// groups ("Главная судейская коллегия" for the board, "Судьи и официальные
// лица" for the rest), each in the order of the positions table.
//
// A single position held by another judge is taken: disabled, captioned with
// " — уже назначен(а)" and set in the success colour. While an exclusive
// position is ticked every unticked position is disabled; while anything is
// ticked every unticked exclusive position is. A ticked box always stays
// enabled, so a position can be released even on a panel that breaks the
// rules. "Сохранить" is disabled while nothing is ticked; Enter presses it.
//
// The dialog never writes: "Сохранить" hands the ticked positions to the
// save callback, which answers whether the dialog may close (the caller
// checks the whole panel first); when it may, the close callback follows. A
// refused save leaves the ticks as they are. "Отмена", "✕" and Escape call
// the close callback too; the caller closes (setOpen(false)).
//
// Object names: "positionsDialog" (this window), "positionsIntroLabel",
// "boardGroupLabel", "staffGroupLabel", "positionCheck_{position id}",
// "positionsCancelButton", "positionsSaveButton".
class PositionsDialog : public ModalDialog {
    Q_OBJECT
public:
    // The chosen position ids in table order; true: the close callback follows.
    using SaveCallback = std::function<bool(const QStringList& positions)>;
    // Single position id → id of the judge holding it.
    using TakenPositions = std::map<QString, QString>;

    static inline const QString kTakenSuffix = QStringLiteral(" — уже назначен(а)");

    explicit PositionsDialog(QWidget* parent = nullptr);

    // Opens the dialog for the judge, ticking the positions held so far
    // (positions unknown to this build are kept and handed back on save).
    void openFor(const Judge& judge, const QStringList& held, const TakenPositions& taken);
    void setOnSave(SaveCallback onSave);
    // Called by "Отмена" as well as by "✕" and Escape.
    void setOnClose(std::function<void()> onClose);

    // The judge of the current or last opening.
    const std::optional<Judge>& judge() const { return m_judge; }
    // Ticked positions in table order.
    const QStringList& chosen() const { return m_chosen; }

    // Builds the taken map the way the panel reads: for every judge and
    // every single position they hold, that position maps to that judge.
    static TakenPositions takenPositions(const std::vector<PanelEntry>& panel);

private:
    Content buildContent();
    void onToggled(const QString& positionId, bool checked);
    void updateStates();
    bool isTaken(const QString& positionId) const;
    void save();

    std::optional<Judge> m_judge;
    QStringList m_chosen;
    TakenPositions m_taken;
    SaveCallback m_onSave;
    std::function<void()> m_onClose;

    // The boxes of the current opening, by position id; empty while closed.
    std::map<QString, QPointer<QCheckBox>> m_boxes;
    QPointer<QPushButton> m_save;
};

} // namespace plyx::ui
