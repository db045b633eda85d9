#pragma once

// Saving the result protocols of a discipline (or of the combined
// standing): the selected category or all of them, as PDF or as an Excel
// workbook, through the host's save dialog. Saving all categories while
// some are not official asks first.
//
// Object names: "resultExportCard", "resultProtocolButton",
// "disciplineResultProtocolButton", "resultExcelButton",
// "disciplineResultExcelButton", "printParallelTablesCheck" (parallel sprint
// only).

#include "core/entities.h"

#include <QWidget>

class QCheckBox;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;

class ResultExportCard : public QWidget {
    Q_OBJECT
public:
    ResultExportCard(AppContext& ctx, CompetitionFile& file, const QString& discipline, CategoryId categoryId,
                     QWidget* parent = nullptr);

    // The buttons' actions, also for the keyboard and the tests.
    void save(bool wholeDiscipline, bool excel);

private:
    AppContext& m_ctx;
    CompetitionFile& m_file;
    QString m_discipline;
    CategoryId m_categoryId;
    QCheckBox* m_printTables = nullptr;
};

} // namespace plyx::ui
