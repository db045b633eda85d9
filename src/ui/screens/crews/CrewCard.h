#pragma once

#include "core/checks.h"
#include "core/entities.h"
#include "ui/screens/crews/CrewsData.h"

#include <QFrame>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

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
class AthleteForm;
class AthletePicker;
class CommitNumberField;
class ElidedLabel;
class IssueList;
class MembersTable;
class NameLink;
class TeamForm;

// One crew of a category, edited in place; every edit is written at once.
//
// Top to bottom: for a mixed crew of a men's category an amber frame and
// the banner naming the category it races in; the head row (the start
// number, the marks "СМЕШАННЫЙ" and "ВК", the team as a link to the team
// form "Изменить команду", the team's territory, the coach and "Удалить
// экипаж"); the out-of-competition box where the competition allows it or
// the crew is already out; the main crew "Основной состав: {m} из {n}" with
// a picker while places are free; the reserve "Запасной" with a picker
// while there is none; the crew's findings (checkCrew). A member row shows
// the full name as a link to the athlete form "Изменить данные", " (жен.)"
// for a woman of a men's category, the birth date, the rank, the territory
// and "Убрать", and is marked by a red bar when an error of the findings
// names the athlete, else an amber one for a warning.
//
// Writes: a start number is committed on Enter or leaving the field (zero
// and numbers taken in the category are refused and the old one shown
// again); the coach with every keystroke; the out-of-competition box at
// once. Removing a member or the crew asks first; so does adding a member
// once the competition has started. A member whose addition would newly
// break a rule is refused with that finding as an error notification, except
// a man in a women's crew, for which the card offers to move the crew to
// the men's category of its class and age (creating it when missing).
// Every question starts with the started prefix once results or decisions
// are recorded (competitionStarted). A failed write is an error notification.
//
// setData() updates the widgets in place: a field with the keyboard is never
// reset, member rows are kept by athlete id.
//
// Object names: "crewCard_{crewId}" (this), "mixedCrewBanner",
// "startNumberEdit", "mixedMark", "outOfCompetitionMark", "teamLink",
// "teamTerritoryLabel", "coachEdit", "deleteCrewButton",
// "outOfCompetitionCheck", "outOfCompetitionHint", "mainHeading",
// "mainMembers", "mainPicker", "reserveHeading", "reserveMembers",
// "reservePicker", "crewIssues" (an IssueList); per member row
// "memberRow_{athleteId}" (property marker = "error", "warning" or empty),
// "memberLink_{athleteId}", "womanNote_{athleteId}", "birthDate_{athleteId}",
// "sportRank_{athleteId}", "territory_{athleteId}",
// "removeMemberButton_{athleteId}"; the forms "editTeamForm" (a TeamForm)
// and "editAthleteForm" (an AthleteForm), made on first use.
class CrewCard : public QFrame {
    Q_OBJECT
public:
    CrewCard(AppContext& ctx, CompetitionFile& file, const CrewCardData& data, QWidget* parent = nullptr);
    ~CrewCard() override;

    void setData(const CrewCardData& data);
    const CrewCardData& data() const { return m_data; }
    CrewId crewId() const { return m_data.crew.id; }
    // checkCrew of the data last set.
    const std::vector<Issue>& issues() const { return m_issues; }

    // The keyboard's stops in the card, top to bottom (hidden ones included;
    // Tab skips them).
    QList<QWidget*> focusOrder() const;

    CommitNumberField* startNumberField() const { return m_startNumber; }
    QLineEdit* coachEdit() const { return m_coach; }
    AthletePicker* mainPicker() const { return m_mainPicker; }
    AthletePicker* reservePicker() const { return m_reservePicker; }
    TeamForm* teamForm() const { return m_teamForm; }
    AthleteForm* athleteForm() const { return m_athleteForm; }

    // The height a card of this data takes at a usual width, for the
    // stand-in of a card not built yet.
    static int estimatedHeight(const CrewCardData& data);

    // "Смешанный экипаж — выступает в зачёте «{зачёт}»." and the rest of the
    // banner, as plain text.
    static QString mixedBannerText(const QString& categoryLabel);

    // The actions behind the widgets.
    bool commitStartNumber(const QString& text);
    void deleteCrew();
    void removeMember(const QString& athleteId);
    void addMember(const Athlete& athlete, bool reserve);
    void editTeam();
    void editAthlete(const QString& athleteId);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void apply();
    bool isMixedInMensCategory() const;
    void moveToMensCategory(const Crew& crew, const Category& category, const Athlete& athlete, bool reserve,
                            const QString& prefix);
    void rememberFocus();
    void returnFocus();

    AppContext& m_ctx;
    CompetitionFile& m_file;
    CrewCardData m_data;
    std::vector<Issue> m_issues;
    bool m_amber = false;

    QVBoxLayout* m_column = nullptr;
    QLabel* m_banner = nullptr;
    CommitNumberField* m_startNumber = nullptr;
    QLabel* m_mixedMark = nullptr;
    QLabel* m_outMark = nullptr;
    NameLink* m_teamLink = nullptr;
    ElidedLabel* m_territory = nullptr;
    QLineEdit* m_coach = nullptr;
    QPushButton* m_delete = nullptr;
    QWidget* m_outRow = nullptr;
    QCheckBox* m_outCheck = nullptr;
    QLabel* m_mainHeading = nullptr;
    MembersTable* m_mainTable = nullptr;
    AthletePicker* m_mainPicker = nullptr;
    MembersTable* m_reserveTable = nullptr;
    AthletePicker* m_reservePicker = nullptr;
    IssueList* m_issueList = nullptr;
    TeamForm* m_teamForm = nullptr;
    AthleteForm* m_athleteForm = nullptr;
    QPointer<QWidget> m_returnFocus;
};

} // namespace plyx::ui
