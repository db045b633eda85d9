// The crews editor on a demo competition of 8 categories × 60 crews with
// every result:
//   BM_ShowSixtyCrews        the editor made and shown on a 60-crew category,
//                            the cards in view built and painted (target < 150 ms)
//   BM_CoachKeystroke        a key in a coach field: the write and the
//                            refresh of the shown editor (target < 16 ms)
//   BM_AddMemberThroughPicker typing a name into a crew's picker, taking the
//                            registry entry with Enter, the write and the
//                            refresh (target < 50 ms)

#include "core/demo.h"
#include "core/entities.h"
#include "data/CompetitionSchema.h"
#include "data/DatabaseFile.h"
#include "data/FileSystemBridge.h"
#include "data/Registry.h"
#include "data/StorageService.h"
#include "db/FileIdentity.h"
#include "host/AccessRule.h"
#include "host/DialogService.h"
#include "host/HostServices.h"
#include "host/QtFileService.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/screens/crews/AthletePicker.h"
#include "ui/screens/crews/CrewCard.h"
#include "ui/screens/crews/CrewsEditor.h"

#include "DemoScreenSetup.h"
#include "ScreenBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace {

using namespace plyx;
using namespace plyx::ui;

// The secretary's answer to every question is yes: with results in the
// file, adding a member asks first.
class AgreeingDialogs final : public DialogService {
public:
    QStringList openDialog(const QString&, const std::vector<FileFilter>&, const QString&, bool, bool) override
    {
        return {};
    }
    std::optional<QString> saveDialog(const QString&, const std::vector<FileFilter>&, const QString&) override
    {
        return std::nullopt;
    }
    QString messageDialog(const QString&, const QString&, MessageKind, const MessageButtons& buttons) override
    {
        return buttons.labels.isEmpty() ? QString() : buttons.labels.constFirst();
    }
};

struct Setup : bench::DemoScreenSetup {
    AgreeingDialogs dialogs;
    CrewId openCrew = 0; // a crew of the first category with room for rowers

    Setup()
    {
        host.dialogs = &dialogs;
        // Someone to pick, and a crew of the first category still short of rowers.
        Athlete a;
        a.id = QStringLiteral("bench-athlete");
        a.lastName = QStringLiteral("Бенчмарков");
        a.firstName = QStringLiteral("Борис");
        a.sex = QStringLiteral("M");
        a.birthDate = QStringLiteral("2000-01-01");
        saveRegistryAthlete(registry->db(), a, ctx->now());
        const Category first = listCategories(file->db()).front();
        Team t;
        t.id = QStringLiteral("bench-team");
        t.name = QStringLiteral("Команда замера");
        upsertTeam(file->db(), t);
        openCrew = addCrew(file->db(), first.id, t.id, std::nullopt);
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

// The editor as the dashboard holds it: in a scrolled page of a 1360 × 760 window.
struct Shown {
    std::unique_ptr<QScrollArea> scroll = std::make_unique<QScrollArea>();
    CrewsEditor* editor = nullptr;

    Shown()
    {
        scroll->setWidgetResizable(true);
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(24, 16, 24, 24);
        editor = new CrewsEditor(*setup().ctx, *setup().file);
        column->addWidget(editor);
        column->addStretch(1);
        scroll->setWidget(holder);
        scroll->resize(1360, 760);
        scroll->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

void BM_ShowSixtyCrews(benchmark::State& state)
{
    for (auto _ : state) {
        auto shown = std::make_unique<Shown>();
        shown->scroll->repaint();
        state.PauseTiming();
        shown.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShowSixtyCrews)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoachKeystroke(benchmark::State& state)
{
    Shown shown;
    const QList<CrewId> ids = shown.editor->crewIds();
    CrewCard* card = ids.isEmpty() ? nullptr : shown.editor->card(ids.front());
    if (!card) {
        state.SkipWithError("no crew card");
        return;
    }
    QLineEdit* coach = card->coachEdit();
    coach->setFocus();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("а"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("а"));
        QCoreApplication::sendEvent(coach, &press);
        QCoreApplication::sendEvent(coach, &release);
        QCoreApplication::processEvents();
        shown.scroll->repaint();
        if (coach->text().size() > 60) {
            state.PauseTiming();
            coach->clear();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_CoachKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddMemberThroughPicker(benchmark::State& state)
{
    Shown shown;
    CrewCard* card = shown.editor->card(setup().openCrew);
    if (!card) {
        state.SkipWithError("no open crew");
        return;
    }
    AthletePicker* picker = card->mainPicker();
    const auto addByKeyboard = [&] {
        for (const QChar c : QStringLiteral("Бенч")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(picker, &press);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(picker, &enter);
        QCoreApplication::processEvents();
    };
    const auto removeAgain = [&] {
        removeCrewMember(setup().file->db(), setup().openCrew, QStringLiteral("bench-athlete"));
        QCoreApplication::processEvents();
        picker->setFocus();
        QCoreApplication::processEvents();
    };
    picker->setFocus();
    QCoreApplication::processEvents();
    // Once untimed, to be sure the measured path really adds the member.
    addByKeyboard();
    if (card->data().crew.members.size() != 1) {
        state.SkipWithError("the picked athlete did not join the crew");
        return;
    }
    removeAgain();
    for (auto _ : state) {
        addByKeyboard();
        shown.scroll->repaint();
        state.PauseTiming();
        removeAgain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddMemberThroughPicker)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The demo file is written once, outside every measurement.
    return plyx::bench::runScreenBenchmarks(argc, argv, [] { setup(); }, [] { setup().file->close(); });
}
