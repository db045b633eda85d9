/*
 * Leads through the setup screens of a competition, building each screen only when its step is
 * first shown. Step buttons, scroll areas, screens and stacked pages are parallel lists indexed by
 * the step number from 0. All navigation ends in showStep(), which builds the screen if needed,
 * switches the page and then updates the buttons. The screens get the competition file directly,
 * so the wizard itself collects no data and finishing only calls the callback.
 */
#include "ui/screens/setup/NewCompetitionWizard.h"

#include "db/FileIdentity.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/screens/crews/CrewsEditor.h"
#include "ui/screens/setup/CategoriesEditor.h"
#include "ui/screens/setup/CompetitionDashboard.h"
#include "ui/screens/setup/CompetitionInfoForm.h"
#include "ui/screens/setup/JudgesPanelEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace plyx::ui {

namespace {

// The order must match the cases in buildStepScreen(); the captions and the screens are tied only
// by the index.
const QString kStepTitles[NewCompetitionWizard::kSteps] = {
    QStringLiteral("Сведения"),
    QStringLiteral("Зачёты и дисциплины"),
    QStringLiteral("Судейская коллегия"),
    QStringLiteral("Команды и экипажи"),
};

} // namespace

NewCompetitionWizard::NewCompetitionWizard(AppContext& ctx, CompetitionFile& file, std::function<void()> onFinish,
                                           QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_onFinish(std::move(onFinish))
{
    setObjectName(QStringLiteral("newCompetitionWizard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 22, 32, 18);
    column->setSpacing(12);

    auto* heading = new QLabel(QStringLiteral("Новое соревнование"), this);
    heading->setObjectName(QStringLiteral("wizardHeadingLabel"));
    heading->setProperty("plyxRole", QStringLiteral("screenTitle"));
    column->addWidget(heading);

    auto* steps = new QHBoxLayout;
    steps->setSpacing(8);
    for (int i = 0; i < kSteps; ++i) {
        // The user sees steps from 1, the code counts from 0: step 0 becomes "1. Сведения" and
        // "wizardStepButton_1".
        auto* button = new QPushButton(QStringLiteral("%1. %2").arg(i + 1).arg(kStepTitles[i]), this);
        button->setObjectName(QStringLiteral("wizardStepButton_%1").arg(i + 1));
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, i] { showStep(i); });
        steps->addWidget(button);
        m_stepButtons.push_back(button);
    }
    steps->addStretch(1);
    column->addLayout(steps);

    auto* note = new QLabel(
        QStringLiteral("Всё сохраняется автоматически. Любой шаг можно пропустить и заполнить позже с дашборда."), this);
    note->setObjectName(QStringLiteral("wizardNoteLabel"));
    note->setProperty("plyxRole", QStringLiteral("muted"));
    note->setWordWrap(true);
    column->addWidget(note);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("wizardPages"));
    // All pages are created empty up front, so a page's index in the stack equals its step
    // whatever order the steps are visited in.
    for (int i = 0; i < kSteps; ++i) {
        auto* scroll = new QScrollArea(m_pages);
        scroll->setObjectName(QStringLiteral("wizardPage_%1").arg(i + 1));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        m_pages->addWidget(scroll);
        m_scrolls.push_back(scroll);
        m_screens.push_back(nullptr);
    }
    column->addWidget(m_pages, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_back = new QPushButton(QStringLiteral("Назад"), this);
    m_back->setObjectName(QStringLiteral("wizardBackButton"));
    m_later = new QPushButton(QStringLiteral("Заполнить позже"), this);
    m_later->setObjectName(QStringLiteral("wizardLaterButton"));
    m_next = new QPushButton(QStringLiteral("Далее"), this);
    m_next->setObjectName(QStringLiteral("wizardNextButton"));
    m_next->setProperty("kind", QStringLiteral("primary"));
    m_finish = new QPushButton(QStringLiteral("Готово"), this);
    m_finish->setObjectName(QStringLiteral("wizardFinishButton"));
    m_finish->setProperty("kind", QStringLiteral("primary"));
    for (QPushButton* button : {m_back, m_later, m_next, m_finish}) {
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    // Needs no bounds check of its own, as showStep() ignores a step out of range.
    connect(m_back, &QPushButton::clicked, this, [this] { showStep(m_step - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showStep(m_step + 1); });
    connect(m_later, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { finish(); });

    // Comes last because it uses the pages and all the buttons. The current step is still -1 here,
    // so step 0 is not taken for one already shown.
    showStep(0);
}

// For the steps wrapped by setupCard() this is what that call returned, not the editor inside. A
// step out of range gives null.
QWidget* NewCompetitionWizard::stepScreen(int step) const
{
    return step >= 0 && step < kSteps ? m_screens[static_cast<std::size_t>(step)] : nullptr;
}

// The screens are made without a parent; showStep() puts the result into a layout, which gives it
// one.
QWidget* NewCompetitionWizard::buildStepScreen(int step)
{
    switch (step) {
    case 0:
        return setupCard(new CompetitionInfoForm(m_ctx, m_file), nullptr);
    case 1:
        return setupCard(new CategoriesEditor(m_ctx, m_file), nullptr);
    case 2:
        return setupCard(new JudgesPanelEditor(m_ctx, m_file), nullptr);
    // Stands for step 3. A step added to kSteps without a case of its own would also end up here.
    default:
        return new CrewsEditor(m_ctx, m_file);
    }
}

void NewCompetitionWizard::showStep(int step)
{
    // Leaving early for the current step also spares rebuilding the button states.
    if (step < 0 || step >= kSteps || step == m_step)
        return;
    const auto index = static_cast<std::size_t>(step);
    if (!m_screens[index]) {
        try {
            m_screens[index] = buildStepScreen(step);
        } catch (...) {
            // A screen that fails to build leaves the slot null and the current step and page as
            // they were, so the next click tries again.
            m_ctx.error(QStringLiteral("Не удалось открыть шаг: %1").arg(errorText(std::current_exception())));
            return;
        }
        // The stretch below the screen keeps it at the top when the page is taller. The scroll
        // area takes ownership of the holder, and the screen goes with it.
        auto* holder = new QWidget;
        auto* margins = new QVBoxLayout(holder);
        margins->setContentsMargins(0, 4, 0, 8);
        margins->addWidget(m_screens[index]);
        margins->addStretch(1);
        m_scrolls[index]->setWidget(holder);
    }
    // Set only once the screen exists, so the current step always has one.
    m_step = step;
    m_pages->setCurrentIndex(step);
    for (int i = 0; i < kSteps; ++i) {
        QPushButton* button = m_stepButtons[static_cast<std::size_t>(i)];
        const QString state = i == step ? QStringLiteral("current") : i < step ? QStringLiteral("done")
                                                                               : QStringLiteral("todo");
        if (button->property("stepState").toString() != state) {
            button->setProperty("stepState", state);
            // A style sheet does not notice a changed property by itself; the style is applied
            // again only for buttons whose state differs.
            repolish(button);
        }
    }
    const bool last = step == kSteps - 1;
    // Back is disabled on the first step rather than hidden, so it keeps its place; the last step
    // swaps the later and next buttons for the finish button.
    m_back->setEnabled(step > 0);
    m_later->setVisible(!last);
    m_next->setVisible(!last);
    m_finish->setVisible(last);
}

void NewCompetitionWizard::finish()
{
    // An empty callback is allowed, and calling it unchecked would throw.
    if (m_onFinish)
        m_onFinish();
}

} // namespace plyx::ui
