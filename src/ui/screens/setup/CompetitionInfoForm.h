#pragma once

#include "core/entities.h"
#include "ui/app/AppContext.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

namespace plyx {
class CompetitionFile;
} // namespace plyx

namespace plyx::ui {

class FormField;
class RefreshScheduler;

// A calendar date control that can also hold no date: a date edit typed
// section by section (day, month, year), a button opening a month calendar
// under it (also Alt+Down or F4 in the edit) and a button that clears it.
// While empty it shows "дд.мм.гггг". An empty control starts from
// `emptyStart()` (today unless told otherwise): the first digit typed edits
// the day of that month, and the calendar opens on that day, so nobody
// scrolls in from a far-off year.
//
// value() and valueChanged() speak ISO text "YYYY-MM-DD", empty for no date.
// valueChanged() follows the user's edits only: setValue() is silent.
class CalendarDateField : public QWidget {
    Q_OBJECT
public:
    explicit CalendarDateField(QWidget* parent = nullptr);

    QString value() const;
    // Shows the date (empty text: none) without emitting valueChanged.
    void setValue(const QString& isoDate);
    // As the clear button does: no date, and valueChanged("") when there was one.
    void clear();

    // Where an empty control starts; an invalid date means today.
    void setEmptyStart(const QDate& date) { m_emptyStart = date; }
    QDate emptyStart() const;

    // Marks the control invalid (red border) or valid again.
    void setInvalid(bool invalid);
    bool isInvalid() const;

    // Opens the calendar under the edit; picking a day (click or Enter) sets
    // the value and closes it, Escape closes it unchanged.
    void openCalendar();
    bool isCalendarOpen() const;

    QDateEdit* dateEdit() const { return m_edit; }
    QToolButton* calendarButton() const { return m_pick; }
    QToolButton* clearButton() const { return m_clear; }
    QCalendarWidget* calendar() const { return m_calendar; }

signals:
    void valueChanged(const QString& isoDate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onDateChanged(const QDate& date);
    void pick(const QDate& date);
    void closeCalendar();
    void updateClearButton();

    QDateEdit* m_edit = nullptr;
    QToolButton* m_pick = nullptr;
    QToolButton* m_clear = nullptr;
    QFrame* m_popup = nullptr; // a window of its own (Qt::Popup), a child of this
    QCalendarWidget* m_calendar = nullptr;
    QDate m_emptyStart;
};

// The competition's details, one field per stored column, every keystroke
// written at once with updateCompetition. The template is a drop-down while
// the competition has no category and a disabled box afterwards; the
// calendar-plan fields and the sport codes table exist only for a template
// that is a sport event. A refresh updates the fields in place and never
// touches the field the user is in.
//
// Object names: "competitionInfoForm"; fields "titleEdit", "templateStack"
// holding "templateCombo" (drop-down) and "templateBox" (disabled box),
// "levelCombo", "dateStartField" / "dateEndField" (CalendarDateField, with
// "dateStartEdit" / "dateEndEdit", "dateStartCalendarButton" /
// "dateEndCalendarButton", "dateStartClearButton" / "dateEndClearButton" and
// the popup calendars "dateStartCalendar" / "dateEndCalendar"),
// "dateOrderError" (under the end date), "riverEdit", "rapidEdit",
// "localityEdit", "regionEdit", "outOfCompetitionCheck" with
// "outOfCompetitionHint", "territoryCombo", "organizerEdit",
// "rulesEditionBox", "ekpStatusEdit", "ekpNumberEdit", "sportCodeEdit",
// "organizationsEdit", "websitesEdit", "sportCodesTable" with one
// "sportCode_<discipline>_<boatClass>" line edit per cell. Every control is
// inside a FormField with object name "<control>Field" ("titleEditField", …;
// the sport codes table's is "sportCodesField").
class CompetitionInfoForm : public QWidget {
    Q_OBJECT
public:
    CompetitionInfoForm(AppContext& ctx, CompetitionFile& file, QWidget* parent = nullptr);
    ~CompetitionInfoForm() override;

    // Reads the competition and updates every field in place.
    void refresh();

    // The field around a control, by the control's object name; null when unknown.
    FormField* fieldOf(const QString& controlName) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    // A column's text box: shows `source`, writes `target` on every keystroke.
    QLineEdit* addTextField(const QString& caption, const QString& name, bool wide, QString CompetitionInfo::*source,
                            std::optional<QString> CompetitionChanges::*target);
    QComboBox* addComboField(const QString& caption, const QString& name,
                             const std::vector<std::pair<QString, QString>>& items,
                             std::optional<QString> CompetitionChanges::*target, bool wide = false);
    QPlainTextEdit* addMultiLineField(const QString& caption, const QString& name, int lines,
                                      QString CompetitionInfo::*source,
                                      std::optional<QString> CompetitionChanges::*target);
    QWidget* buildDatesRow();
    QWidget* buildSportCodesTable();
    FormField* addField(FormField* field);

    void write(const CompetitionChanges& changes);
    void chooseTemplate(int index);
    void writeCode(const QString& discipline, const QString& boatClass, const QString& code);
    void showDateOrderError(const QString& message);
    void alignDatesRow();

    AppContext& m_ctx;
    CompetitionFile& m_file;
    RefreshScheduler* m_refresh = nullptr;

    QWidget* m_grid = nullptr;
    std::map<QString, FormField*> m_fields; // by control object name
    std::vector<std::pair<QLineEdit*, QString CompetitionInfo::*>> m_texts;
    std::vector<std::pair<QPlainTextEdit*, QString CompetitionInfo::*>> m_multiLines;
    QLineEdit* m_title = nullptr;
    QStackedWidget* m_templateStack = nullptr;
    QComboBox* m_templateCombo = nullptr;
    QLineEdit* m_templateBox = nullptr;
    QComboBox* m_levelCombo = nullptr;
    QComboBox* m_territoryCombo = nullptr;
    QWidget* m_datesRow = nullptr;
    CalendarDateField* m_dateStart = nullptr;
    CalendarDateField* m_dateEnd = nullptr;
    QLabel* m_dateOrderError = nullptr;
    // Twins of the error under the fields sharing the end date's row, hidden
    // but keeping the error's height so the controls of that row stay level.
    std::vector<QLabel*> m_errorShadows;
    QCheckBox* m_outOfCompetition = nullptr;
    QLineEdit* m_rulesEdition = nullptr;
    QWidget* m_sportCodes = nullptr;
    // Sport code boxes by (discipline, boat class).
    std::map<std::pair<QString, QString>, QLineEdit*> m_codeEdits;
};

} // namespace plyx::ui
