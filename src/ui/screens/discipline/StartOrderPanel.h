#pragma once

// The start order card of one category in one discipline: how the order is
// made (mode, direction, copy source, day, first start, interval, mass
// start), the warnings about clashes, the generation, the start list with
// its hand edits, the crews that do not take part, and the start protocols.
// Every change is written at once; the card re-reads on every change of the
// file. While locked nothing on it edits; the protocols can still be saved.
//
// Object names: "startOrderPanel", "startModeSelect", "startOrderRuleWarning",
// "startDirectionSelect", "copySourceSelect", "startDayField",
// "firstStartField", "secondStartField", "intervalField", "massStartCheck",
// "massStartHint", "generateStartOrderButton", "startProtocolButton",
// "disciplineStartProtocolButton", "startDateWarning", "startOrderWarnings"
// (IssueList), "startOrderEmptyLabel", "startOrderTable",
// "nonParticipatingHeading", "nonParticipatingTable", "nonParticipatingNote".

#include "core/entities.h"
#include "core/startlists.h"
#include "ui/Refresh.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class ClockTimeField;
class CommitTextField;
class IssueList;
class StartDayField;
class StartOrderModel;
class StartOrderTable;

class StartOrderPanel : public QWidget {
    Q_OBJECT
public:
    StartOrderPanel(AppContext& ctx, CompetitionFile& file, const QString& discipline, CategoryId categoryId,
                    QWidget* parent = nullptr);

    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    void refresh();

    // The buttons' actions, also for the keyboard and the tests.
    void generate();
    void saveCategoryProtocol();
    void saveDisciplineProtocol();

    StartOrderModel* listModel() const { return m_listModel; }
    StartOrderModel* outModel() const { return m_outModel; }

private:
    void build();
    void applyLock();
    // Stores the settings with one field changed; false when refused.
    bool storeSettings(const std::function<void(StartOrderSettings&)>& change);
    bool editCell(CrewId crewId, int column, const QString& value);
    void saveProtocol(bool wholeDiscipline);

    AppContext& m_ctx;
    CompetitionFile& m_file;
    QString m_discipline;
    CategoryId m_categoryId;
    bool m_locked = false;

    QComboBox* m_mode = nullptr;
    QLabel* m_ruleWarning = nullptr;
    QWidget* m_directionBox = nullptr;
    QComboBox* m_direction = nullptr;
    QWidget* m_copyBox = nullptr;
    QComboBox* m_copySource = nullptr;
    StartDayField* m_startDay = nullptr;
    ClockTimeField* m_firstStart = nullptr;
    ClockTimeField* m_secondStart = nullptr;
    QWidget* m_intervalBox = nullptr;
    CommitTextField* m_interval = nullptr;
    QCheckBox* m_massStart = nullptr;
    QLabel* m_massStartHint = nullptr;
    QPushButton* m_generate = nullptr;
    QPushButton* m_categoryPdf = nullptr;
    QPushButton* m_disciplinePdf = nullptr;
    QLabel* m_dateWarning = nullptr;
    IssueList* m_warnings = nullptr;
    QLabel* m_empty = nullptr;
    StartOrderModel* m_listModel = nullptr;
    StartOrderTable* m_table = nullptr;
    QLabel* m_outHeading = nullptr;
    StartOrderModel* m_outModel = nullptr;
    StartOrderTable* m_outTable = nullptr;
    QLabel* m_outNote = nullptr;
    bool m_filling = false;

    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

} // namespace plyx::ui
