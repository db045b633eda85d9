#pragma once

// The combined standing of one category as a card: how many disciplines are
// held, the standing table with the marks that stand for a missing place and
// the rank each crew earned. Places and points are never typed here; they
// follow the disciplines' results on every change of the file. Choosing a
// rank writes it at once and journals it once the combined protocol has been
// published; while that protocol is official the ranks are locked.
//
// Object names: "combinedStandingPanel", "combinedHeldLabel",
// "combinedEmptyLabel", "combinedTable", "combinedNote"; the dialog
// "noFinishRuleDialog" with "noFinishRuleText"; the rank editor
// "combinedRankSelect".

#include "core/entities.h"
#include "ui/Refresh.h"

#include <QWidget>

class QLabel;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class CombinedModel;
class CombinedTable;
class ModalDialog;

inline const QString kNoFinishRuleTitle = QStringLiteral("Почему нет места в многоборье");
inline const QString kNoFinishRuleText = QStringLiteral(
    "По правилам, раздел V, п. 18.5, место в многоборье получает экипаж, финишировавший хотя бы в одной "
    "дисциплине. Пока у экипажа записан только Н/ФИН и нет финиша, общего места нет. Очки за Н/ФИН учитываются "
    "при подсчёте суммы.");

class CombinedStandingPanel : public QWidget {
    Q_OBJECT
public:
    CombinedStandingPanel(AppContext& ctx, CompetitionFile& file, CategoryId categoryId, QWidget* parent = nullptr);

    void refresh();
    // What the rule link does; also for the keyboard and the tests.
    void openNoFinishRule();

    CombinedModel* model() const { return m_model; }
    CombinedTable* table() const { return m_table; }
    // Created on first use; null before.
    ModalDialog* noFinishRuleDialog() const { return m_ruleDialog; }

private:
    bool writeRank(CrewId crewId, const QString& rank);

    AppContext& m_ctx;
    CompetitionFile& m_file;
    CategoryId m_categoryId;
    QLabel* m_held = nullptr;
    QLabel* m_empty = nullptr;
    CombinedModel* m_model = nullptr;
    CombinedTable* m_table = nullptr;
    ModalDialog* m_ruleDialog = nullptr;
    RefreshScheduler m_refresh{this, [this] { refresh(); }};
};

} // namespace plyx::ui
