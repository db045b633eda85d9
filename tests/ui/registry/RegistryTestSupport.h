#pragma once

// The registry screen over a real registry file in a throw-away Documents
// folder (the setup fixture's storage, scripted dialogs, a clock fixed at
// 2026-05-01 and recorded notifications). Records go in through the
// registry's own save; what a test reads back after the screen acted comes
// from a second registry opened from disk.

#include "ui/SetupTestSupport.h"

#include "core/entities.h"
#include "data/Registry.h"
#include "ui/screens/registry/AthletesTab.h"
#include "ui/screens/registry/JudgesTab.h"
#include "ui/screens/registry/RegistryScreen.h"
#include "ui/screens/registry/RegistryTableView.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

namespace plyx::test {

class RegistryScreenFixture : public SetupScreenFixture {
protected:
    void TearDown() override
    {
        closeScreen();
        SetupScreenFixture::TearDown();
    }

    void makeScreen()
    {
        screen = host->add(new ui::RegistryScreen(*ctx));
        ASSERT_TRUE(host->show());
    }

    void closeScreen()
    {
        delete screen;
        screen = nullptr;
        flushDeferredDeletes();
    }

    QString now() const { return instantText(fixedNow()); }
    void add(const Athlete& athlete) { saveRegistryAthlete(registry->db(), athlete, now()); }
    void add(const Judge& judge) { saveRegistryJudge(registry->db(), judge, now()); }

    ui::AthletesTab* athletes() const { return screen->athletesTab(); }
    ui::JudgesTab* judges() const { return screen->judgesTab(); }

    // Column 1 (the full name) of every row, top to bottom.
    static QStringList names(const ui::RegistryTab* tab)
    {
        QStringList result;
        const QAbstractItemModel* model = tab->table()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            result.append(model->index(r, 1).data().toString());
        return result;
    }

    // Every data cell of a row as shown, joined by " | ".
    static QString rowText(const ui::RegistryTab* tab, int row)
    {
        QStringList cells;
        const QAbstractItemModel* model = tab->table()->model();
        for (int c = 1; c + 1 < model->columnCount(); ++c)
            cells.append(model->index(row, c).data().toString());
        return cells.join(u" | ");
    }

    static QStringList headers(const ui::RegistryTab* tab)
    {
        QStringList result;
        const QAbstractItemModel* model = tab->table()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            result.append(model->headerData(c, Qt::Horizontal).toString());
        return result;
    }

    static QStringList entries(const QComboBox* combo)
    {
        QStringList result;
        for (int i = 0; i < combo->count(); ++i)
            result.append(combo->itemText(i));
        return result;
    }

    // Picks a drop-down entry by its text, as a click in the open list does.
    static void choose(QComboBox* combo, const QString& text)
    {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        runQueued();
    }

    static void clickCaption(const ui::RegistryTab* tab, int column)
    {
        QHeaderView* header = tab->table()->horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        runQueued();
    }

    // A click in the tick column of the row showing the record.
    static void clickTick(const ui::RegistryTab* tab, const QString& id)
    {
        const int row = tab->model()->rowOf(id);
        ASSERT_GE(row, 0) << id.toStdString();
        ui::RegistryTableView* table = tab->table();
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        runQueued();
    }

    // A click on a painted row button of the record.
    static void clickRowButton(const ui::RegistryTab* tab, const QString& id, ui::RegistryTableView::RowAction action)
    {
        const int row = tab->model()->rowOf(id);
        ASSERT_GE(row, 0) << id.toStdString();
        ui::RegistryTableView* table = tab->table();
        table->scrollTo(table->model()->index(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->buttonRect(row, action).center());
    }

    // The registry as the next session reads it from disk.
    std::unique_ptr<RegistryFile> registryFromDisk()
    {
        registry->flush();
        return storage->openRegistry();
    }

    ui::RegistryScreen* screen = nullptr;
};

} // namespace plyx::test
