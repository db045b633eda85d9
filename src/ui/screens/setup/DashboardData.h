#pragma once

// What the dashboard shows, read from the open competition in one go: the
// header texts, the progress of every discipline in every category, the two
// counters and every finding of the rule checks in the order they are
// listed. Pure reads; the widgets only lay these out.

#include "core/checks.h"
#include "core/entities.h"

#include <QString>

#include <vector>

namespace plyx {
class Database;
}

namespace plyx::ui {

// "" without a start date; the start date alone without an end date or when
// the end equals it; otherwise "{начало} – {конец}" (en dash), DD.MM.YYYY.
QString dashboardDates(const QString& start, const QString& end);
// River, rapid, locality and region, the non-empty ones joined by ", ".
QString dashboardPlace(const CompetitionInfo& info);
// Dates and place joined by " · ", or "Даты и место не указаны".
QString dashboardSubtitle(const CompetitionInfo& info);

enum class ProgressTone { NotStarted, Started, Preliminary, Closed };
// The tone of a disciplineProgress text.
ProgressTone progressTone(const QString& progress);
// "notStarted", "started", "preliminary", "closed": the pill's style hook.
QString progressToneName(ProgressTone tone);
// The pill's text: "Предварит." for the preliminary protocol, else as given.
QString progressPillText(const QString& progress);

struct CategoryProgress {
    CategoryId categoryId = 0;
    QString category; // categoryLabel
    QString progress; // disciplineProgress

    bool operator==(const CategoryProgress&) const = default;
};

struct DisciplineOverview {
    QString discipline;
    QString label;
    std::vector<CategoryProgress> categories; // empty: not held

    bool operator==(const DisciplineOverview&) const = default;
};

struct DashboardOverviewData {
    std::vector<DisciplineOverview> disciplines; // the five, in discipline order
    int crews = 0;
    int judges = 0;
    std::vector<Issue> issues;
};

// The findings in the dashboard's order: the date order error, every crew's
// findings, start dates outside the competition's days, the competition's
// own warnings.
std::vector<Issue> dashboardIssues(const Database& db);
DashboardOverviewData readDashboardOverview(const Database& db);

} // namespace plyx::ui
