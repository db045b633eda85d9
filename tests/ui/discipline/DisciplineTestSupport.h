#pragma once

// A competition on 10–11 June 2026 with the category R4 мужчины and four
// numbered crews (Вятка №1, Ладога №2, Мста №3, Свирь №4, one athlete
// each), and helpers to drive the start order card as a secretary does:
// cells found by crew, typed into from the keyboard, the stored list read
// back.

#include "ui/SetupTestSupport.h"

#include "core/entities.h"
#include "core/runs.h"
#include "core/startlists.h"
#include "ui/screens/discipline/DisciplineScreen.h"
#include "ui/screens/discipline/StartOrderModel.h"
#include "ui/screens/discipline/StartOrderPanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>

#include <utility>
#include <vector>

namespace plyx::test {

class DisciplineFixture : public SetupScreenFixture {
protected:
    void SetUp() override
    {
        SetupScreenFixture::SetUp();
        createCompetition();
        CompetitionChanges changes;
        changes.title = QStringLiteral("Кубок Мсты");
        changes.dateStart = QStringLiteral("2026-06-10");
        changes.dateEnd = QStringLiteral("2026-06-11");
        updateCompetition(db(), changes, ctx->now());
        men = createCategory(db(), {QStringLiteral("R4"), QStringLiteral("open"), QStringLiteral("M")});
        const QStringList teams = {QStringLiteral("Вятка"), QStringLiteral("Ладога"), QStringLiteral("Мста"),
                                   QStringLiteral("Свирь")};
        for (int i = 0; i < teams.size(); ++i)
            crews.push_back(crew(men, teams[i], i + 1, QStringLiteral("a%1").arg(i + 1)));
    }

    void TearDown() override
    {
        delete panel;
        delete screen;
        panel = nullptr;
        screen = nullptr;
        flushDeferredDeletes();
        SetupScreenFixture::TearDown();
    }

    // A crew with one athlete of the given id (written when new).
    CrewId crew(CategoryId category, const QString& teamName, std::optional<int> number, const QString& athleteId)
    {
        Team t;
        t.id = QStringLiteral("team-") + teamName;
        t.name = teamName;
        upsertTeam(db(), t);
        const CrewId id = addCrew(db(), category, t.id, number);
        Athlete a;
        a.id = athleteId;
        a.lastName = QStringLiteral("Гребцов-") + athleteId;
        a.firstName = QStringLiteral("Иван");
        a.middleName = QStringLiteral("Петрович");
        a.sex = QStringLiteral("M");
        a.birthDate = QStringLiteral("1990-01-01");
        upsertAthlete(db(), a);
        addCrewMember(db(), id, a.id, false);
        return id;
    }

    void makePanel(const QString& discipline, CategoryId category)
    {
        panel = host->add(new ui::StartOrderPanel(*ctx, *file, discipline, category));
        ASSERT_TRUE(host->show());
        runQueued();
    }

    void makeScreen(const QString& discipline)
    {
        screen = host->add(new ui::DisciplineScreen(*ctx, *file, discipline, [this] { ++backCount; }));
        ASSERT_TRUE(host->show());
        runQueued();
    }

    // Manual time of a first run: places follow the times.
    void recordTime(CrewId crewId, const QString& discipline, Cs timeCs)
    {
        RunWrite run;
        run.crewId = crewId;
        run.discipline = discipline;
        run.timeCs = timeCs;
        run.timeManual = true;
        saveRun(db(), run);
    }

    // (crew, position, start time) of the stored list, in position order.
    std::vector<std::tuple<CrewId, int, QString>> stored(const QString& discipline, CategoryId category) const
    {
        std::vector<std::tuple<CrewId, int, QString>> out;
        for (const StartListEntry& e : loadStartList(file->db(), discipline, category))
            out.emplace_back(e.crewId, e.position, e.startTime);
        return out;
    }

    std::vector<CrewId> storedOrder(const QString& discipline, CategoryId category) const
    {
        std::vector<CrewId> out;
        for (const StartListEntry& e : loadStartList(file->db(), discipline, category))
            out.push_back(e.crewId);
        return out;
    }

    QTableView* table(const QString& name = QStringLiteral("startOrderTable")) const
    {
        return find<QTableView>(name);
    }

    ui::StartOrderModel* modelOf(QTableView* view) const { return static_cast<ui::StartOrderModel*>(view->model()); }

    // The cell of a crew in a column; invalid when the crew is not listed.
    QModelIndex cell(QTableView* view, CrewId crewId, ui::StartOrderModel::Column column) const
    {
        ui::StartOrderModel* model = modelOf(view);
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->rows()[static_cast<std::size_t>(row)].crewId == crewId)
                return model->index(row, model->sectionOf(column));
        return {};
    }

    // Goes to the cell and types there as the keyboard does: the first key
    // opens the editor, the rest go to it. Returns the editor's text before
    // Enter (what the user saw), or nothing when no editor opened.
    std::optional<QString> typeIntoCell(QTableView* view, const QModelIndex& index, const QString& text,
                                        bool pressEnter = true)
    {
        view->setFocus(Qt::TabFocusReason);
        view->setCurrentIndex(index);
        for (const QChar c : text) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : view;
            QTest::keyClick(target, static_cast<char>(c.unicode()));
        }
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor)
            return std::nullopt;
        const QString shown = editor->text();
        if (pressEnter) {
            QTest::keyClick(editor, Qt::Key_Return);
            runQueued();
        }
        return shown;
    }

    QString cellText(QTableView* view, CrewId crewId, ui::StartOrderModel::Column column) const
    {
        return cell(view, crewId, column).data().toString();
    }

    CategoryId men = 0;
    std::vector<CrewId> crews; // Вятка, Ладога, Мста, Свирь
    ui::StartOrderPanel* panel = nullptr;
    ui::DisciplineScreen* screen = nullptr;
    int backCount = 0;
};

} // namespace plyx::test
