#pragma once

// Right after a competition is created: the four setup screens as numbered
// steps. Every edit is already written, so nothing is checked on leaving a
// step or finishing; the dashboard's checks tell what is still missing.
//
// Object names: "newCompetitionWizard", "wizardHeadingLabel",
// "wizardStepButton_1" … "_4" (property stepState: "current", "done",
// "todo"), "wizardPages" (QStackedWidget), "wizardBackButton",
// "wizardLaterButton", "wizardNextButton", "wizardFinishButton".

#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace plyx {
class CompetitionFile;
}

namespace plyx::ui {

struct AppContext;

class NewCompetitionWizard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSteps = 4;

    NewCompetitionWizard(AppContext& ctx, CompetitionFile& file, std::function<void()> onFinish,
                         QWidget* parent = nullptr);

    // From 0.
    int currentStep() const { return m_step; }
    void showStep(int step);
    // The screen of a step; null until the step was first shown.
    QWidget* stepScreen(int step) const;

private:
    QWidget* buildStepScreen(int step);
    void finish();

    AppContext& m_ctx;
    CompetitionFile& m_file;
    std::function<void()> m_onFinish;
    int m_step = -1;
    std::vector<QPushButton*> m_stepButtons;
    std::vector<QScrollArea*> m_scrolls;
    std::vector<QWidget*> m_screens;
    QStackedWidget* m_pages = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_later = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
};

} // namespace plyx::ui
