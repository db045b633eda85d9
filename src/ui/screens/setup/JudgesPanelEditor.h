#pragma once

#include "core/entities.h"

#include <QPointer>
#include <QWidget>

#include <map>

class QAbstractButton;
class QLabel;
class QPushButton;
class QTableView;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class JudgeForm;
class JudgePicker;
class JudgesPanelModel;
class PositionsDialog;
class RefreshScheduler;

// The judges' panel of the open competition ("Судейская коллегия"). At the
// top a judge picker; a picked or new judge gets the positions dialog
// (starting from the positions the judge already holds). Below, the panel
// in listPanel order, one row per judge: the full name as a link to the
// judge form "Изменить данные", category ("—" when none), region, district,
// the positions, and the buttons "Должности" and "Убрать"; or the muted
// "Судьи ещё не добавлены." while the panel is empty.
//
// Saving positions checks the whole panel first (the other judges as they
// are, this one with the new positions) and refuses with the first finding
// as an error notification, leaving the dialog open and the file unchanged.
// "Убрать" asks first and then clears the judge's positions; the judge's copy
// stays in the file. The table follows the file in place: rows are keyed by
// judge id, so the row widgets, the selection and the keyboard survive every
// refresh. Tab goes from the picker through each row's link and buttons;
// when a dialog closes, the keyboard goes back to where it was opened from.
//
// Object names: "judgesPanelEditor" (this), "judgePicker",
// "emptyPanelLabel", "judgesTable", per row "judgeNameLink_{id}",
// "judgePositionsButton_{id}", "judgeRemoveButton_{id}"; the dialogs
// "positionsDialog" (see PositionsDialog), "editJudgeForm" (a JudgeForm) and
// the picker's "newJudgeForm".
class JudgesPanelEditor : public QWidget {
    Q_OBJECT
public:
    // Model columns.
    enum Column { NameColumn, CategoryColumn, RegionColumn, DistrictColumn, PositionsColumn, ActionsColumn };

    JudgesPanelEditor(AppContext& ctx, CompetitionFile& file, QWidget* parent = nullptr);
    ~JudgesPanelEditor() override;

    // Reads the panel at once and updates the table in place.
    void refresh();

    // The actions behind the row widgets, by judge id.
    void editJudge(const QString& judgeId);
    void editPositions(const Judge& judge);
    void removeJudge(const QString& judgeId);

    JudgePicker* picker() const { return m_picker; }
    QTableView* table() const { return m_table; }
    PositionsDialog* positionsDialog() const { return m_positions; }
    JudgeForm* editForm() const { return m_editForm; }

private:
    struct RowWidgets {
        QPointer<QAbstractButton> name;
        QPointer<QPushButton> positions;
        QPointer<QPushButton> remove;
    };

    void ensureRowWidgets();
    void updateTabOrder();
    bool savePositions(const Judge& judge, const QStringList& positions);
    void saveEditedJudge(const Judge& judge);
    void rememberFocus();
    void returnFocus();

    AppContext& m_ctx;
    CompetitionFile& m_file;
    RefreshScheduler* m_refresh = nullptr;
    JudgePicker* m_picker = nullptr;
    QLabel* m_empty = nullptr;
    QTableView* m_table = nullptr;
    JudgesPanelModel* m_model = nullptr;
    PositionsDialog* m_positions = nullptr;
    JudgeForm* m_editForm = nullptr;
    // The widgets of each row by judge id; the view owns them.
    std::map<QString, RowWidgets> m_rowWidgets;
    // Where the keyboard goes when a dialog closes.
    QPointer<QWidget> m_returnFocus;
};

} // namespace plyx::ui
