#pragma once

// The four crews of the discipline fixture (Вятка №1, Ладога №2, Мста №3,
// Свирь №4) with sprint times that seed them in that order, the parallel
// sprint screen shown in a window, and helpers to work its heat cards from
// the keyboard as a secretary does.

#include "../discipline/DisciplineTestSupport.h"

#include "core/parallel/parallel.h"
#include "core/publication.h"
#include "ui/screens/discipline/ResultFields.h"
#include "ui/screens/parallel/HeatCard.h"
#include "ui/screens/parallel/HeatsPanel.h"
#include "ui/screens/parallel/ParallelScreen.h"
#include "ui/screens/parallel/SeedingPanel.h"

#include <QLabel>
#include <QPushButton>

namespace plyx::test {

class ParallelFixture : public DisciplineFixture {
protected:
    static inline const QString kParallel = QStringLiteral("parallel");

    void TearDown() override
    {
        delete parallel;
        parallel = nullptr;
        DisciplineFixture::TearDown();
    }

    // Sprint times 1:00,00, 1:01,00, … in crew order: Вятка seed 1 … Свирь seed 4.
    void sprintInOrder(const std::vector<CrewId>& order)
    {
        for (std::size_t i = 0; i < order.size(); ++i)
            recordTime(order[i], QStringLiteral("sprint"), 6000 + static_cast<Cs>(i) * 100);
    }

    void makeParallel()
    {
        parallel = host->add(new ui::ParallelScreen(*ctx, *file, [this] { ++backCount; }));
        ASSERT_TRUE(host->show());
        runQueued();
    }

    ui::HeatCard* heatCard(int heat) const { return find<ui::HeatCard>(QStringLiteral("heatCard_%1").arg(heat)); }

    template <typename W>
    W* inCard(int heat, const QString& name) const
    {
        ui::HeatCard* card = heatCard(heat);
        W* found = card ? card->findChild<W*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << "heat " << heat << ": " << name.toStdString();
        return found;
    }

    QString cardText(int heat, const QString& name) const
    {
        auto* label = inCard<QLabel>(heat, name);
        return label ? label->text() : QString();
    }

    void typeKeys(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), static_cast<char>(c.unicode()));
    }

    void press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        runQueued();
    }

    // Puts the caret into the finish field of a side and types the clock reading with Enter.
    void typeFinish(int heat, int side, const QString& text)
    {
        auto* field = inCard<ui::ClockCsField>(heat, QStringLiteral("heatFinish_%1").arg(side));
        ASSERT_NE(field, nullptr);
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        typeKeys(text);
        press(Qt::Key_Return);
    }

    void click(QAbstractButton* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        runQueued();
    }

    // The bracket from the stored file, as every other screen reads it.
    ParallelView storedView() const
    {
        const std::optional<ParallelView> view = parallelView(file->db(), men);
        EXPECT_TRUE(view.has_value());
        return view.value_or(ParallelView{});
    }

    std::vector<std::optional<CrewId>> storedCrews(int heat) const
    {
        for (const HeatView& h : storedView().heats)
            if (h.heat == heat)
                return {h.crews[0], h.crews[1]};
        return {};
    }

    std::vector<QString> journalTexts() const
    {
        std::vector<QString> out;
        for (const ChangeLogEntry& e : listChangeLog(file->db(), kParallel, men))
            out.push_back(e.description);
        return out;
    }

    void publish(ProtocolStatus status)
    {
        publishProtocol(db(), PublishRequest{kParallel, men, ProtocolStatus::Preliminary,
                                             QStringLiteral("2026-05-01T09:00:00.000Z"), 10, false,
                                             QStringLiteral("Опубликован предварительный протокол")});
        if (status == ProtocolStatus::Official)
            approveProtocol(db(), kParallel, men, ctx->clock());
        runQueued();
    }

    ui::ParallelScreen* parallel = nullptr;
};

} // namespace plyx::test
