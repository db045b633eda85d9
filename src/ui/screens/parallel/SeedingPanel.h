#pragma once

// The seeding card of the parallel sprint for one category ("Посев и
// сетка"): the start-order settings of the heats, what blocks building the
// bracket, its sizes, the seeding table, the crews left out, building the
// bracket from the sprint (asking first when heats hold results), the start
// protocols and the print option. Every change is written at once; the
// card re-reads on every change of the file. While locked the settings, the
// building and the participation do not edit; the protocols still save.
//
// Object names: "seedingPanel", "startDayField", "firstStartField",
// "intervalField", "buildBracketButton", "startProtocolButton",
// "disciplineStartProtocolButton", "printTablesCheck", "seedingBlockWarning",
// "startDateWarning", "seedingOutdatedWarning", "bracketSizeLabel",
// "seedingEmptyLabel", "seedingTable", "leftOutHeading", "leftOutTable",
// "leftOutNote".

#include "core/entities.h"
#include "core/startlists.h"
#include "ui/Refresh.h"
#include "ui/controls/CrewRows.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <cstdint>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class ClockTimeField;
class CommitTextField;
class StartDayField;
class StartOrderTable;

struct SeedingRow {
    CrewId crewId = 0;
    int seed = 0; // 0 for a crew outside the seeding
    std::optional<int> startNumber;
    QString teamName;
    bool outOfCompetition = false;
    std::optional<int> sprintPlace;
    bool participating = true;
    QString leftOutReason; // a crew taking part but kept out of the bracket

    bool operator==(const SeedingRow&) const = default;
};

// The seeding ("Посев", "Ст. №", "Команда", "Место в спринте", "Участие")
// or the crews outside it ("Ст. №", "Команда", "Участие"). The participation
// box goes to the callback.
class SeedingModel : public CrewRowsModel<SeedingRow> {
    Q_OBJECT
public:
    enum class Column { Seed, Number, Team, SprintPlace, Participation };
    static constexpr int CrewIdRole = Qt::UserRole;
    using ParticipationCallback = std::function<void(CrewId crewId, bool participating)>;

    explicit SeedingModel(bool seeded, QObject* parent = nullptr);

    void setLocked(bool locked);
    void setOnParticipation(ParticipationCallback f) { m_onParticipation = std::move(f); }
    Column columnAt(int section) const { return m_columns.at(static_cast<std::size_t>(section)); }
    int sectionOf(Column column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    std::vector<Column> m_columns;
    bool m_locked = false;
    ParticipationCallback m_onParticipation;
};

class SeedingPanel : public QWidget {
    Q_OBJECT
public:
    SeedingPanel(AppContext& ctx, CompetitionFile& file, CategoryId categoryId, QWidget* parent = nullptr);

    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    // Shows another category in the same widgets.
    void setCategory(CategoryId categoryId);
    CategoryId category() const { return m_categoryId; }
    // The file's changes from version `before` to `after` touched only the
    // heats, which this card does not show: when it had read everything up to
    // `before`, the refresh they cause has nothing to do.
    void heatsWritten(std::uint64_t before, std::uint64_t after);
    void refresh();

    // The buttons' actions, also for the keyboard and the tests.
    void build();
    void saveCategoryProtocol();
    void saveDisciplineProtocol();

    SeedingModel* seedingModel() const { return m_seedModel; }
    SeedingModel* leftOutModel() const { return m_outModel; }
    QPushButton* buildButton() const { return m_build; }

private:
    void makeWidgets();
    StartOrderSettings settings() const;
    bool storeSettings(const std::function<void(StartOrderSettings&)>& change);
    void setParticipating(CrewId crewId, bool participating);
    void saveProtocol(bool wholeDiscipline);

    AppContext& m_ctx;
    CompetitionFile& m_file;
    CategoryId m_categoryId;
    bool m_locked = false;
    bool m_filling = false;
    bool m_hasView = false;
    QString m_blockReason;
    std::uint64_t m_readVersion = 0; // the file's version this card last read

    StartDayField* m_startDay = nullptr;
    ClockTimeField* m_firstStart = nullptr;
    CommitTextField* m_interval = nullptr;
    QPushButton* m_build = nullptr;
    QPushButton* m_categoryPdf = nullptr;
    QPushButton* m_disciplinePdf = nullptr;
    QCheckBox* m_printTables = nullptr;
    QLabel* m_blockWarning = nullptr;
    QLabel* m_dateWarning = nullptr;
    QLabel* m_outdated = nullptr;
    QLabel* m_sizes = nullptr;
    QLabel* m_empty = nullptr;
    SeedingModel* m_seedModel = nullptr;
    StartOrderTable* m_seedTable = nullptr;
    QLabel* m_outHeading = nullptr;
    SeedingModel* m_outModel = nullptr;
    StartOrderTable* m_outTable = nullptr;
    QLabel* m_outNote = nullptr;

    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

// "Экипажей 12: сразу во второй этап 4, в первом этапе 8 (4 заезда), во
// втором этапе 8."; empty outside 2..32 crews.
QString bracketSizeLine(int crews);

} // namespace plyx::ui
