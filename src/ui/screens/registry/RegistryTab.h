#pragma once

#include "ui/screens/registry/RegistryCollation.h"
#include "ui/screens/registry/RegistryTableModel.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace plyx::ui {

struct AppContext;
class MergeDialog;
class RegistryTableView;

// A drop-down of a tab's filter row. Its first entry "Все" means no filter.
struct RegistryFilter {
    enum class Match {
        Equal,    // the field's stored value equals the chosen one
        AgeGroup, // the field is a birth date; its age this year is in the chosen group
    };
    QString objectName;
    // "{год}" in the caption stands for the current year.
    QString caption;
    int field = 0;
    Match match = Match::Equal;
    // Entries as (label, value); with `distinct` the distinct non-empty
    // values of the field among the records instead, in collated order.
    std::vector<std::pair<QString, QString>> options;
    bool distinct = false;
    // How many characters the closed drop-down is wide.
    int width = 14;
};

// What makes the athletes' tab differ from the judges'.
struct RegistryTabKind {
    QString objectName;  // of the tab
    QString prefix;      // of its object names: "athlete", "judge"
    QString tableName;
    std::vector<RegistryField> fields; // field 0 is the full name
    std::vector<RegistryFilter> filters;
    // Whether records with an empty sort key follow the others in either direction.
    bool emptyLast = false;
    QString addText;
    QString addButtonName;
    // After "Показано: {n} из {m}." on the counts line; empty for nothing.
    QString countsHint;
    // In the empty table when the registry holds no such records.
    QString emptyText;
};

// One tab of the registry screen: the filter row with "Сбросить",
// "Объединить выбранных" and the add button, the counts line and the table.
// The records are read for the screen's search text (reload); filters and
// sort work on what was read, without reading again.
//
// State while the tab is shown: the chosen filter values, the sort (field and
// direction; the name ascending at first), the ticked records (at most two,
// in ticking order: a third tick drops the first), the open form and the
// merge dialog. startAfresh() forgets all of it.
//
// Object names (with the tab's prefix, e.g. "athlete"): the filter
// drop-downs by their RegistryFilter ("…Caption" for their captions),
// "{prefix}ResetButton", "{prefix}MergeButton", the add button and the
// table as the kind names them, "{prefix}CountsLabel", "{prefix}MergeDialog".
class RegistryTab : public QWidget {
    Q_OBJECT
public:
    ~RegistryTab() override;

    // Reads the records for the search text and shows them; throws what the
    // read throws, keeping what is shown.
    void reload(const QString& search);
    // Forgets filters, sort and ticks and closes the forms and the dialog.
    void startAfresh();
    // Lets go of the records while the tab is not shown.
    void release();
    // The stored records changed: the next reload reads them again.
    void forgetWhole();

    // The actions behind the buttons.
    void resetFilters();
    void chooseFilter(int filter, const QString& value);
    void sortBy(int field);
    void toggleTick(const QString& id, bool ticked);
    void openAdd();
    void openEdit(const QString& id);
    void deleteRecord(const QString& id);
    void openMerge();
    void keep(const QString& keptId);

    RegistryTableView* table() const { return m_table; }
    RegistryTableModel* model() const { return m_model; }
    // The filter's drop-down with its entries brought up to date.
    QComboBox* filterCombo(int filter);
    QPushButton* mergeButton() const { return m_mergeButton; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* resetButton() const { return m_resetButton; }
    QLabel* countsLabel() const { return m_countsLabel; }
    MergeDialog* mergeDialog() const { return m_mergeDialog; }

    const QStringList& ticked() const { return m_ticked; }
    // The ticked records among the rows shown, in ticking order.
    QStringList mergePair() const;
    int recordCount() const { return static_cast<int>(m_records.size()); }
    int sortField() const { return m_sortField; }
    bool sortDescending() const { return m_sortDescending; }

    // Called by "Сбросить" after the filters are cleared: the screen clears
    // its search text.
    void setOnReset(std::function<void()> onReset);

    // Whether the record is in the filter's chosen group (for an age
    // group, `year` is the current one).
    static bool matches(const RegistryFilter& filter, const QString& chosen, const QString& value, int year);

protected:
    RegistryTab(AppContext& ctx, RegistryTabKind kind, QWidget* parent = nullptr);

    // The records for a search text, ordered as the registry lists them.
    virtual std::vector<RegistryRow> readRows(const QString& search) const = 0;
    virtual void openAddForm() = 0;
    virtual void openEditForm(const QString& id) = 0;
    virtual void closeForms() = 0;
    // Deletes the record; throws what the registry throws.
    virtual void deleteFromRegistry(const QString& id) = 0;
    // " · " and the details that set a record apart, or empty.
    virtual QString mergeDetails(const RegistryRow& row) const = 0;

    // Keyboard back to where a form or dialog was opened from.
    void rememberFocus();
    void returnFocus();
    // After the next reload, the record becomes the current row.
    void showWhenListed(const QString& id);

    AppContext& m_ctx;

private:
    void buildLayout();
    // Marks the entries of the value filters as due; a drop-down the user is
    // in is brought up to date at once, the others when first used.
    void rebuildFilterOptions();
    void offerValues(std::size_t filter);
    void apply();
    void updateCounts();
    void updateMerge();
    int currentYear() const;

    RegistryTabKind m_kind;
    std::vector<RegistryRow> m_records;
    // Every record as last read without a search, and the filter entries they
    // offer (each worked out when first needed): clearing the search shows
    // them again without a read.
    std::vector<RegistryRow> m_whole;
    std::vector<std::optional<QStringList>> m_wholeOffered;
    bool m_wholeKnown = false;
    // Per filter: the chosen value (empty: "Все"), the entries offered and
    // whether they are due to be worked out again from m_records. Collating
    // the distinct values of 100,000 records costs a large part of showing
    // the screen, and most visits never open a drop-down.
    std::vector<QString> m_chosen;
    std::vector<QStringList> m_offered;
    std::vector<char> m_offerDue;
    int m_sortField = 0;
    bool m_sortDescending = false;
    QStringList m_ticked;
    QStringList m_mergeIds;
    QString m_showWhenListed;
    QString m_search;
    int m_year = 0;
    Collation m_collation;
    std::function<void()> m_onReset;

    std::vector<QComboBox*> m_filterCombos;
    std::vector<QLabel*> m_filterCaptions;
    QPushButton* m_resetButton = nullptr;
    QPushButton* m_mergeButton = nullptr;
    QPushButton* m_addButton = nullptr;
    QLabel* m_countsLabel = nullptr;
    RegistryTableView* m_table = nullptr;
    RegistryTableModel* m_model = nullptr;
    MergeDialog* m_mergeDialog = nullptr;
    QPointer<QWidget> m_returnFocus;
};

} // namespace plyx::ui
