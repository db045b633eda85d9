#pragma once

#include "data/Registry.h"
#include "ui/controls/ModalDialog.h"

#include <QFrame>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;
class RefreshScheduler;

// The registry's changes to the people of the competition, listed before
// they are taken over: a table "Кто", "Поле", "Было", "Станет" ("—" for an
// empty value) and the footer "Отмена" and "Обновить". The caller owns the
// open flag, as with every ModalDialog; "Обновить" calls the apply callback.
//
// Object names: "registryRefreshDialog" (this window),
// "registryDifferencesTable", "registryRefreshCancelButton",
// "registryRefreshApplyButton".
class RegistryRefreshDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit RegistryRefreshDialog(QWidget* parent = nullptr);

    // The differences shown; takes effect on the next opening or at once
    // while open.
    void setDifferences(const std::vector<FieldDifference>& differences);
    void setOnApply(std::function<void()> onApply);
    void setOnClose(std::function<void()> onClose);

private:
    Content buildContent();

    std::vector<FieldDifference> m_differences;
    std::function<void()> m_onApply;
    std::function<void()> m_onClose;
};

// Once anything in the competition is published its copies of people no
// longer follow the registry by themselves (before, opening the file
// refreshes them). While the registry differs from those copies, this line
// says so in the warning style, "Справочник изменился: {записи}" with the
// number of people concerned, and offers "Обновить из справочника", which
// opens the RegistryRefreshDialog; "Обновить" there takes the registry's
// records over (refreshFromRegistry), closes the window and notifies
// "Обновлено: {записи}". Hidden when nothing is published or nothing
// differs.
//
// The differences are computed again whenever the registry changes and
// whenever the competition turns from unpublished to published or back:
// the copies themselves change only together with the registry
// (saveCompetitionAthlete and saveCompetitionJudge write both) or through
// the refresh offered here, and comparing every person on every keystroke
// elsewhere on the screen would cost more than a keystroke may.
//
// Object names: "registryChangedNotice" (this), "registryChangedLabel",
// "registryRefreshButton", and the dialog (see RegistryRefreshDialog).
class RegistryChangedNotice : public QFrame {
    Q_OBJECT
public:
    RegistryChangedNotice(AppContext& ctx, CompetitionFile& file, QWidget* parent = nullptr);
    ~RegistryChangedNotice() override;

    // Reads the differences afresh and shows or hides the line.
    void refresh();
    const std::vector<FieldDifference>& differences() const { return m_differences; }
    RegistryRefreshDialog* dialog() const { return m_dialog; }

    // The number of different people among the differences.
    static int peopleCount(const std::vector<FieldDifference>& differences);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onCompetitionChanged();
    void openDialog();
    void apply();

    AppContext& m_ctx;
    CompetitionFile& m_file;
    RefreshScheduler* m_refresh = nullptr;
    RefreshScheduler* m_publishedCheck = nullptr;
    bool m_published = false;
    std::vector<FieldDifference> m_differences;
    QLabel* m_label = nullptr;
    QPushButton* m_button = nullptr;
    RegistryRefreshDialog* m_dialog = nullptr;
};

} // namespace plyx::ui
