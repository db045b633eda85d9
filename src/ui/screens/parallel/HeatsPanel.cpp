#include "ui/screens/parallel/HeatsPanel.h"

#include "core/penalties.h"
#include "core/publication.h"
#include "core/results.h"
#include "core/runs.h"
#include "core/times.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "documents/bracket/BracketDrawing.h"
#include "host/HostServices.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/controls/ConfirmAction.h"
#include "ui/screens/discipline/PenaltyDialog.h"
#include "ui/screens/discipline/ResultFields.h"
#include "ui/screens/parallel/BracketFigures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace plyx::ui {

namespace {

const QString kParallel = QStringLiteral("parallel");
const QString kDsqEvent = QStringLiteral("dsq_event");

QString clockOrDash(OptCs cs)
{
    return cs ? formatClockCs(cs) : QStringLiteral("—");
}

QString joinHeats(const std::vector<int>& heats)
{
    QStringList parts;
    for (int heat : heats)
        parts << QString::number(heat);
    return parts.join(QStringLiteral(", "));
}

void setShown(QWidget* widget, bool shown)
{
    if (widget->isVisibleTo(widget->parentWidget()) != shown)
        widget->setVisible(shown);
}

} // namespace

HeatsPanel::HeatsPanel(AppContext& ctx, CompetitionFile& file, CategoryId categoryId, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_categoryId(categoryId)
{
    makeCard(this, QStringLiteral("heatsPanel"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 22);
    column->setSpacing(12);
    column->addWidget(cardTitle(QStringLiteral("Заезды"), QStringLiteral("heatsTitleLabel"), this));

    m_empty = new QLabel(QStringLiteral("Сетка ещё не построена: сформируйте её по результатам спринта выше."), this);
    m_empty->setObjectName(QStringLiteral("heatsEmptyLabel"));
    m_empty->setProperty("plyxRole", QStringLiteral("muted"));
    m_empty->setWordWrap(true);
    column->addWidget(m_empty);

    m_bracketSection = new QWidget(this);
    auto* section = new QVBoxLayout(m_bracketSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(8);
    m_toggle = new QToolButton(m_bracketSection);
    m_toggle->setObjectName(QStringLiteral("bracketToggle"));
    m_toggle->setText(QStringLiteral("Сетка"));
    m_toggle->setCheckable(true);
    m_toggle->setChecked(true);
    m_toggle->setArrowType(Qt::DownArrow);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setCursor(Qt::PointingHandCursor);
    QFont toggleFont = m_toggle->font();
    toggleFont.setWeight(QFont::DemiBold);
    m_toggle->setFont(toggleFont);
    section->addWidget(m_toggle, 0, Qt::AlignLeft);
    m_figures = new BracketFigures(m_bracketSection);
    section->addWidget(m_figures);
    column->addWidget(m_bracketSection);
    connect(m_toggle, &QToolButton::toggled, this, [this](bool open) {
        m_toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_figures->setVisible(open);
        if (open)
            m_refresh.refreshNow(); // the drawings are not kept up to date while folded
    });

    m_staleBlock = new QWidget(this);
    m_staleBlock->setObjectName(QStringLiteral("staleHeatsBlock"));
    auto* stale = new QVBoxLayout(m_staleBlock);
    stale->setContentsMargins(0, 0, 0, 0);
    stale->setSpacing(6);
    m_staleLabel = new QLabel(m_staleBlock);
    m_staleLabel->setObjectName(QStringLiteral("staleHeatsLabel"));
    m_staleLabel->setProperty("plyxRole", QStringLiteral("warning"));
    m_staleLabel->setWordWrap(true);
    stale->addWidget(m_staleLabel);
    m_resetStale = new QPushButton(QStringLiteral("Сбросить результаты этих заездов"), m_staleBlock);
    m_resetStale->setObjectName(QStringLiteral("resetStaleHeatsButton"));
    m_resetStale->setProperty("kind", QStringLiteral("danger"));
    m_resetStale->setCursor(Qt::PointingHandCursor);
    stale->addWidget(m_resetStale, 0, Qt::AlignLeft);
    column->addWidget(m_staleBlock);
    connect(m_resetStale, &QPushButton::clicked, this, &HeatsPanel::resetStale);

    m_heatsBox = new QWidget(this);
    m_heatsLayout = new QVBoxLayout(m_heatsBox);
    m_heatsLayout->setContentsMargins(0, 0, 0, 0);
    m_heatsLayout->setSpacing(10);
    column->addWidget(m_heatsBox);

    m_note = new QLabel(
        QStringLiteral("Время экипажа — финиш минус общий старт заезда. Если судьи передали только чистое время, "
                       "поставьте старт 00:00:00, а финиш равным этому времени. Необъезд буя — проигрыш заезда "
                       "(V.15.14), равный результат решает секретарь (V.10.5)."),
        this);
    m_note->setObjectName(QStringLiteral("heatsNote"));
    m_note->setProperty("plyxRole", QStringLiteral("muted"));
    m_note->setWordWrap(true);
    column->addWidget(m_note);

    // ---- Actions of the heat cards ----
    auto* outcomes = new QStandardItemModel(this);
    for (const RunOutcome& outcome : runOutcomes()) {
        auto* item = new QStandardItem(outcome.label);
        item->setData(outcome.id, Qt::UserRole);
        outcomes->appendRow(item);
    }
    m_actions.outcomes = outcomes;
    m_actions.plannedTime = [this](int heat, const QString& hhmm) {
        // Not journalled: the schedule is not a result.
        write(QStringLiteral("Не удалось сохранить время заезда"), [&] {
            setHeatPlannedTime(m_file.db(), m_categoryId, heat, hhmm.isEmpty() ? QString() : hhmm + QStringLiteral(":00"));
        });
    };
    m_actions.start = [this](int heat, OptCs start) {
        const HeatView* view = heatOf(heat);
        if (m_locked || !view || view->startCs == start)
            return;
        const OptCs before = view->startCs;
        write(QStringLiteral("Не удалось сохранить старт"), [&] {
            setHeatStart(m_file.db(), m_categoryId, heat, start);
            journal(QStringLiteral("Заезд %1: старт %2 → %3").arg(heat).arg(clockOrDash(before), clockOrDash(start)));
        });
    };
    m_actions.finish = [this](int heat, int side, OptCs finish) {
        const LaneView* found = laneOf(heat, side);
        if (m_locked || !found)
            return;
        const LaneView lane = *found;
        // A crew off the event races no more: its heat takes no finish.
        if (m_removed.contains(lane.crew) || lane.finishCs == finish) {
            m_refresh.refreshNow();
            return;
        }
        write(QStringLiteral("Не удалось сохранить результат"), [&] {
            HeatEdit edit;
            edit.finishCs = finish;
            recordHeatEdit(m_file.db(), heat, lane, edit);
            journal(QStringLiteral("Заезд %1, %2: финиш %3 → %4")
                        .arg(heat)
                        .arg(crewText(lane.crew), clockOrDash(lane.finishCs), clockOrDash(finish)));
        });
    };
    m_actions.finishEntered = [this](int heat, int side) { focusNextFinish(heat, side); };
    m_actions.penalties = [this](int heat, int side) { openPenalties(heat, side); };
    m_actions.outcome = [this](int heat, int side, const QString& id) { setOutcome(heat, side, id); };
    m_actions.decide = [this](int heat, int side, const QString& reason) {
        const HeatView* view = heatOf(heat);
        if (m_locked || !view || !view->crews[static_cast<std::size_t>(side)])
            return;
        const CrewId crew = *view->crews[static_cast<std::size_t>(side)];
        write(QStringLiteral("Не удалось сохранить решение"), [&] {
            setHeatDecision(m_file.db(), m_categoryId, heat, crew, reason);
            journal(QStringLiteral("Заезд %1: по решению секретаря проходит %2 (%3)")
                        .arg(heat)
                        .arg(crewText(crew), reason));
        });
    };
    m_actions.undoDecision = [this](int heat) {
        if (m_locked || !heatOf(heat))
            return;
        write(QStringLiteral("Не удалось снять решение"), [&] {
            setHeatDecision(m_file.db(), m_categoryId, heat, std::nullopt, QString());
            journal(QStringLiteral("Заезд %1: решение секретаря снято").arg(heat));
        });
    };

    m_refresh.setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(QStringLiteral("Не удалось прочитать заезды: %1").arg(errorText(error)));
    });
    m_refresh.watch(m_file);
    refresh();
}

HeatCard* HeatsPanel::card(int heat) const
{
    for (HeatCard* c : m_cards)
        if (c->heat() == heat)
            return c;
    return nullptr;
}

const HeatView* HeatsPanel::heatOf(int heat) const
{
    if (!m_view)
        return nullptr;
    for (const HeatView& h : m_view->heats)
        if (h.heat == heat)
            return &h;
    return nullptr;
}

const LaneView* HeatsPanel::laneOf(int heat, int side) const
{
    const HeatView* view = heatOf(heat);
    if (!view || side < 0 || side > 1 || !view->lanes[static_cast<std::size_t>(side)])
        return nullptr;
    return &*view->lanes[static_cast<std::size_t>(side)];
}

QString HeatsPanel::crewText(CrewId crew) const
{
    const auto found = m_crews.find(crew);
    return found != m_crews.end() ? crewLabel(found->second) : QStringLiteral("№?");
}

void HeatsPanel::journal(const QString& text)
{
    logResultChange(m_file.db(), kParallel, m_categoryId, text, m_ctx.clock ? m_ctx.clock() : systemClock());
}

void HeatsPanel::write(const QString& failure, const std::function<void()>& edit)
{
    const std::uint64_t before = m_file.getVersion();
    try {
        edit();
    } catch (...) {
        m_ctx.error(QStringLiteral("%1: %2").arg(failure, errorText(std::current_exception())));
    }
    if (m_onWritten)
        m_onWritten(before, m_file.getVersion());
    // The bracket moves on in the same frame.
    m_refresh.refreshNow();
}

void HeatsPanel::setCategory(CategoryId categoryId)
{
    if (categoryId == m_categoryId)
        return;
    m_categoryId = categoryId;
    if (m_penaltyDialog && m_penaltyDialog->isOpen())
        m_penaltyDialog->setOpen(false);
    m_figures->closeZoom();
    for (HeatCard* card : m_cards)
        card->clearTyping();
    m_refresh.refreshNow();
}

void HeatsPanel::setLocked(bool locked)
{
    if (locked == m_locked)
        return;
    m_locked = locked;
    if (m_locked && m_penaltyDialog && m_penaltyDialog->isOpen())
        m_penaltyDialog->setOpen(false); // an open dialog would still edit
    m_refresh.refreshNow();
}

void HeatsPanel::refresh()
{
    const Database& db = m_file.db();
    m_view = parallelView(db, m_categoryId);
    m_crews.clear();
    for (Crew& crew : listCrews(db, m_categoryId))
        m_crews.emplace(crew.id, std::move(crew));
    m_removed.clear();
    for (const auto& [crew, dsq] : eventDisqualifications(db, kParallel, m_categoryId))
        m_removed.insert(crew);

    const bool any = m_view.has_value();
    setShown(m_empty, !any);
    setShown(m_bracketSection, any);
    setShown(m_heatsBox, any);
    setShown(m_note, any);
    if (!any) {
        setShown(m_staleBlock, false);
        rebuildCards({});
        return;
    }

    if (m_toggle->isChecked())
        m_figures->setDrawings(bracketDrawings(bracketHeatData(db, m_categoryId, *m_view)));

    m_staleHeats.clear();
    for (const StaleHeat& stale : staleHeats(db, m_categoryId))
        m_staleHeats.push_back(stale.heat);
    const QString staleText = m_staleHeats.empty()
        ? QString()
        : QStringLiteral("Исправление изменило участников заездов %1 — там внесены результаты других экипажей.")
              .arg(joinHeats(m_staleHeats));
    if (m_staleLabel->text() != staleText)
        m_staleLabel->setText(staleText);
    setShown(m_staleBlock, !m_staleHeats.empty());
    if (m_resetStale->isEnabled() == m_locked)
        m_resetStale->setEnabled(!m_locked);

    rebuildCards(m_view->heats);
    for (std::size_t i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setHeat(m_view->heats[i], m_crews, m_removed, m_locked);
}

void HeatsPanel::rebuildCards(const std::vector<HeatView>& heats)
{
    std::vector<std::pair<int, QString>> shape;
    shape.reserve(heats.size());
    for (const HeatView& heat : heats)
        shape.emplace_back(heat.heat, heat.round);
    if (shape == m_shape)
        return;
    // A new bracket: the cards start afresh (the focus is on the seeding card then).
    for (QWidget* w : m_groupWidgets) {
        m_heatsLayout->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    m_groupWidgets.clear();
    m_cards.clear();
    m_shape = shape;
    QString round;
    for (const HeatView& heat : heats) {
        if (heat.round != round || m_cards.empty()) {
            round = heat.round;
            auto* heading = new QLabel(roundLabel(round), m_heatsBox);
            heading->setObjectName(QStringLiteral("roundHeading_") + round);
            heading->setProperty("plyxRole", QStringLiteral("caption"));
            QFont f = heading->font();
            f.setPixelSize(16);
            f.setWeight(QFont::DemiBold);
            heading->setFont(f);
            heading->setContentsMargins(0, m_cards.empty() ? 0 : 8, 0, 0);
            m_heatsLayout->addWidget(heading);
            m_groupWidgets.push_back(heading);
        }
        auto* card = new HeatCard(m_actions, m_heatsBox);
        m_heatsLayout->addWidget(card);
        m_groupWidgets.push_back(card);
        m_cards.push_back(card);
    }
}

void HeatsPanel::focusNextFinish(int heat, int side)
{
    // On to the other crew of the heat, then to the next heat that takes a finish.
    bool passed = false;
    for (HeatCard* card : m_cards) {
        for (int s = 0; s < 2; ++s) {
            if (!passed) {
                passed = card->heat() == heat && s == side;
                continue;
            }
            ClockCsField* field = card->finishField(s);
            if (field->isVisibleTo(this) && field->isEnabled() && !field->isReadOnly()) {
                field->setFocus(Qt::TabFocusReason);
                field->selectAll();
                return;
            }
        }
    }
}

void HeatsPanel::setOutcome(int heat, int side, const QString& outcomeId)
{
    const LaneView* found = laneOf(heat, side);
    if (m_locked || !found || m_removed.contains(found->crew))
        return;
    const LaneView lane = *found;
    const RunOutcome& before = outcomeOf(lane.status, lane.forcedLast, lane.forcedLastReason);
    const RunOutcome& chosen = outcomeById(outcomeId);
    const OutcomeFields fields = applyOutcome(chosen, lane.forcedLastReason);
    const OutcomeFields stored{lane.storedStatus, lane.forcedLast, lane.forcedLastReason};
    if (fields == stored && before.id == chosen.id)
        return;
    write(QStringLiteral("Не удалось сохранить результат"), [&] {
        HeatEdit edit;
        edit.status = fields.status;
        edit.forcedLast = fields.forcedLast;
        edit.forcedLastReason = fields.forcedLastReason;
        recordHeatEdit(m_file.db(), heat, lane, edit);
        if (before.id != chosen.id)
            journal(QStringLiteral("Заезд %1, %2: исход «%3» → «%4»")
                        .arg(heat)
                        .arg(crewText(lane.crew), before.label, chosen.label));
        if (fields.status == kDsqEvent)
            offerCarryForward(heat, lane.crew, chosen.label);
    });
}

void HeatsPanel::offerCarryForward(int heat, CrewId crew, const QString& label)
{
    Database& db = m_file.db();
    const QStringList targets = carryForwardTargets(db, kParallel, m_categoryId);
    if (targets.isEmpty())
        return;
    QStringList names;
    for (const QString& target : targets)
        names << disciplineLabel(target);
    const QString joined = names.join(QStringLiteral(", "));
    const QString question = QStringLiteral("«%1» действует на всё соревнование.\nПоставить этот исход экипажу «%2» и в "
                                            "дисциплинах: %3?\nЭкипаж также будет убран из стартовых протоколов этих "
                                            "дисциплин: дальше он не стартует.")
                                 .arg(label, crewText(crew), joined);
    if (!confirmAction(*m_ctx.host.dialogs, question, QStringLiteral("Поставить")))
        return;
    carryForwardDisqualification(db, crew, kParallel, m_categoryId, kDsqEvent);
    journal(QStringLiteral("Заезд %1, %2: исход «%3» перенесён в дисциплины: %4")
                .arg(heat)
                .arg(crewText(crew), label, joined));
    m_ctx.info(QStringLiteral("Исход перенесён: %1").arg(joined));
}

void HeatsPanel::openPenalties(int heat, int side)
{
    const LaneView* lane = laneOf(heat, side);
    if (m_locked || !lane || m_removed.contains(lane->crew))
        return;
    if (!m_penaltyDialog)
        m_penaltyDialog = new PenaltyDialog(this);
    const CrewId crew = lane->crew;
    m_penaltyDialog->openFor(QStringLiteral("Заезд %1, %2").arg(heat).arg(crewText(crew)), kParallel, lane->penalties,
                             [this, heat, side, crew](const std::vector<RunPenalty>& penalties) {
                                 const LaneView* now = laneOf(heat, side);
                                 // Locked meanwhile, or the heat holds another crew now.
                                 if (m_locked || !now || now->crew != crew)
                                     return;
                                 const QString before = describePenalties(now->penalties);
                                 const QString after = describePenalties(penalties);
                                 if (before == after)
                                     return;
                                 write(QStringLiteral("Не удалось сохранить штрафы"), [&] {
                                     savePenalties(m_file.db(), crew, kParallel, heat, penalties);
                                     journal(QStringLiteral("Заезд %1, %2: штрафы: %3 → %4")
                                                 .arg(heat)
                                                 .arg(crewText(crew), before, after));
                                 });
                             });
}

void HeatsPanel::resetStale()
{
    if (m_locked || m_staleHeats.empty())
        return;
    const QString heats = joinHeats(m_staleHeats);
    const QString question = QStringLiteral("Будут сброшены результаты, старт по часам и решения секретаря в заездах: "
                                            "%1 (и в тех, чьи участники от этого изменятся). Продолжить?")
                                 .arg(heats);
    if (!confirmAction(*m_ctx.host.dialogs, question, QStringLiteral("Сбросить")))
        return;
    write(QStringLiteral("Не удалось сбросить заезды"), [&] {
        const std::vector<int> cleared = resetStaleHeats(m_file.db(), m_categoryId);
        if (cleared.empty())
            return;
        const QString list = joinHeats(cleared);
        journal(QStringLiteral("Сброшены результаты заездов: %1 (исправление изменило их участников)").arg(list));
        m_ctx.info(QStringLiteral("Сброшены заезды: %1").arg(list));
    });
}

} // namespace plyx::ui
