#pragma once

// Who races one discipline for a crew: the line-up on the course on the
// left, the other entered members on the right. A click on an athlete on
// each side swaps them in the working line-up; saving records the
// substitutions (optionally in every remaining discipline too) once the
// line-up passes its check.
//
// Object names: "lineupDialog", "lineupHintLabel", "lineupInTitle",
// "lineupAthlete_{athleteId}", "lineupIssues", "lineupReasonField",
// "lineupBoardCheck", "lineupAllRemainingCheck", "lineupRemainingLabel",
// "lineupSaveButton", "lineupCancelButton".

#include "core/entities.h"
#include "core/lineups.h"
#include "ui/controls/ModalDialog.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class IssueList;

class LineupDialog : public ModalDialog {
    Q_OBJECT
public:
    LineupDialog(AppContext& ctx, CompetitionFile& file, const QString& discipline, CategoryId categoryId,
                 QWidget* parent = nullptr);

    // Opens for the crew, starting from its current line-up. `canSave` is
    // asked again when saving: a protocol made official meanwhile refuses.
    void openFor(const Crew& crew, std::function<bool()> canSave, std::function<void()> onSaved);

    const QStringList& workingLineup() const { return m_working; }
    std::vector<SubstitutionPair> pairs() const;

private:
    Content buildContent();
    void click(const QString& athleteId);
    void updateState();
    void rebuildColumns();
    void requestClose();
    void save();

    AppContext& m_ctx;
    CompetitionFile& m_file;
    QString m_discipline;
    CategoryId m_categoryId;
    Crew m_crew;
    CategoryKey m_category;
    std::function<bool()> m_canSave;
    std::function<void()> m_onSaved;

    QStringList m_starting;
    QStringList m_working;
    QString m_selectedOut;
    QString m_selectedIn;

    QLabel* m_inTitle = nullptr;
    QVBoxLayout* m_inColumn = nullptr;
    QVBoxLayout* m_outColumn = nullptr;
    IssueList* m_issues = nullptr;
    QLineEdit* m_reason = nullptr;
    QCheckBox* m_board = nullptr;
    QCheckBox* m_allRemaining = nullptr;
    QLabel* m_remaining = nullptr;
    QPointer<QPushButton> m_save;
};

} // namespace plyx::ui
