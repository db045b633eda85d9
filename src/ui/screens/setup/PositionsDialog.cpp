/*
 * Lets the user tick the positions one judge holds and hands the resulting list to a callback.
 * openFor stores the judge, the held ids and the map of taken positions; buildContent, registered
 * as the content factory, makes the boxes from that state. A toggle goes through onToggled, which
 * edits m_chosen and has updateStates work out again what is enabled. m_chosen, not the boxes, is
 * what save hands over, so a held id without a box survives an edit.
 */
#include "ui/screens/setup/PositionsDialog.h"

#include "core/text.h"
#include "core/vocabulary.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

const QString kIntro =
    u"Должности можно совмещать, кроме технического делегата, главного судьи, главного секретаря, "
    u"заместителя главного судьи по судейству и заместителя главного секретаря (правила, раздел III, п. 6.1). "
    u"Руководящие должности занимает один судья."_s;

bool isExclusive(const QString& positionId)
{
    // An id missing from the positions table gives null here and counts as not exclusive, so it
    // does not block other positions.
    const JudgePosition* position = judgePositionById(positionId);
    return position && position->exclusive;
}

void sortByRank(QStringList& positions)
{
    // Stable, so ids that positionRank rates equal keep the order they came in.
    std::stable_sort(positions.begin(), positions.end(),
                     [](const QString& a, const QString& b) { return positionRank(a) < positionRank(b); });
}

} // namespace

PositionsDialog::PositionsDialog(QWidget* parent)
    : ModalDialog(parent)
{
    setObjectName(u"positionsDialog"_s);
    // Nothing is built here: the judge and the taken map arrive only with openFor, and the factory
    // reads them when it runs.
    setContentFactory([this] { return buildContent(); });
}

void PositionsDialog::openFor(const Judge& judge, const QStringList& held, const TakenPositions& taken)
{
    m_judge = judge;
    m_chosen = held;
    // A repeated id in held would otherwise be handed back twice by save.
    m_chosen.removeDuplicates();
    sortByRank(m_chosen);
    m_taken = taken;
    setTitle(u"Должности: "_s + fullName(judge));
    // The members above have to be set before this point, because buildContent takes the ticks and
    // the captions from them. A dialog that is already open is rebuilt for the new judge.
    if (isOpen())
        rebuild();
    else
        setOpen(true);
}

void PositionsDialog::setOnSave(SaveCallback onSave)
{
    m_onSave = std::move(onSave);
}

void PositionsDialog::setOnClose(std::function<void()> onClose)
{
    // Copied before the move below: the dialog needs its own callback for the cancel button and
    // for a successful save, while the base class gets the other one.
    m_onClose = onClose;
    ModalDialog::setOnClose(std::move(onClose));
}

PositionsDialog::TakenPositions PositionsDialog::takenPositions(const std::vector<PanelEntry>& panel)
{
    TakenPositions taken;
    for (const PanelEntry& entry : panel) {
        for (const QString& id : entry.positions) {
            const JudgePosition* position = judgePositionById(id);
            // Positions that several judges may share are left out, as are unknown ids. If two
            // entries hold the same single position, the later one in the panel wins the map slot.
            if (position && position->single)
                taken[id] = entry.judge.id;
        }
    }
    return taken;
}

bool PositionsDialog::isTaken(const QString& positionId) const
{
    const JudgePosition* position = judgePositionById(positionId);
    if (!position || !position->single)
        return false;
    const auto it = m_taken.find(positionId);
    // The judge being edited does not block their own position: if the map gives it to judge A, it
    // is free in A's dialog and taken in B's. With no judge set, a recorded holder is enough.
    return it != m_taken.end() && (!m_judge || it->second != m_judge->id);
}

ModalDialog::Content PositionsDialog::buildContent()
{
    // Drops the pointers of an earlier build, so updateStates walks only the boxes made below.
    m_boxes.clear();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* intro = new QLabel(kIntro, body);
    intro->setObjectName(u"positionsIntroLabel"_s);
    intro->setProperty("plyxRole", u"muted"_s);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    column->addWidget(intro);

    // The board's captions are long ("… — уже назначен(а)" included), so it
    // takes one column; the short ones of the others fit two.
    const auto addGroup = [&](const QString& name, const QString& caption, bool board, int columns) {
        column->addSpacing(8);
        auto* heading = new QLabel(caption, body);
        heading->setObjectName(name);
        heading->setProperty("plyxRole", u"caption"_s);
        column->addWidget(heading);

        std::vector<const JudgePosition*> group;
        for (const JudgePosition& position : judgePositions()) {
            if (position.board == board)
                group.push_back(&position);
        }
        // Read down the first column, then down the second; boxes are made
        // in table order, so Tab follows the same order.
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(24);
        grid->setVerticalSpacing(6);
        // Division rounded up: 7 positions in 2 columns give (7 + 2 - 1) / 2 = 4 rows, so indexes
        // 0 to 3 fill the first column and 4 to 6 the second. An empty group gives 0 rows, but
        // then the loop that divides by rows does not run.
        const int rows = static_cast<int>((group.size() + static_cast<std::size_t>(columns) - 1)
                                          / static_cast<std::size_t>(columns));
        for (std::size_t i = 0; i < group.size(); ++i) {
            const JudgePosition& position = *group[i];
            const bool taken = isTaken(position.id);
            auto* box = new QCheckBox(taken ? position.label + kTakenSuffix : position.label, body);
            box->setObjectName(u"positionCheck_"_s + position.id);
            // Ticked before toggled is connected, so restoring the held positions does not run
            // onToggled while the remaining boxes are still to be made.
            box->setChecked(m_chosen.contains(position.id));
            if (taken)
                box->setProperty("plyxRole", u"success"_s);
            connect(box, &QCheckBox::toggled, this,
                    [this, id = position.id](bool checked) { onToggled(id, checked); });
            m_boxes[position.id] = box;
            grid->addWidget(box, static_cast<int>(i) % rows, static_cast<int>(i) / rows);
        }
        for (int c = 0; c < columns; ++c)
            grid->setColumnStretch(c, 1);
        column->addLayout(grid);
    };
    addGroup(u"boardGroupLabel"_s, u"Главная судейская коллегия"_s, true, 1);
    addGroup(u"staffGroupLabel"_s, u"Судьи и официальные лица"_s, false, 2);

    auto* cancel = new QPushButton(u"Отмена"_s);
    cancel->setObjectName(u"positionsCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // The local copy keeps the callback alive while it runs, even if it replaces m_onClose
        // through setOnClose.
        if (const std::function<void()> onClose = m_onClose)
            onClose();
    });
    m_save = new QPushButton(u"Сохранить"_s);
    m_save->setObjectName(u"positionsSaveButton"_s);
    m_save->setProperty("kind", u"primary"_s);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Has to follow the creation of the boxes and of m_save, since it sets the first enabled state
    // of both.
    updateStates();
    return Content{body, {cancel, m_save}, m_save};
}

void PositionsDialog::onToggled(const QString& positionId, bool checked)
{
    if (checked) {
        if (!m_chosen.contains(positionId))
            m_chosen.append(positionId);
    } else {
        m_chosen.removeAll(positionId);
    }
    // append puts a new id at the end, so the list is sorted again to keep chosen() and the saved
    // list in rank order.
    sortByRank(m_chosen);
    updateStates();
}

void PositionsDialog::updateStates()
{
    // Looks at the whole list, including ids that have no box.
    const bool exclusiveChosen = std::any_of(m_chosen.begin(), m_chosen.end(), isExclusive);
    for (const auto& [id, box] : m_boxes) {
        if (!box)
            continue;
        bool enabled = true;
        if (!box->isChecked()) {
            // With one ordinary position ticked, the other free ordinary boxes stay enabled and
            // the exclusive ones do not. Unticking it empties m_chosen and enables the free
            // exclusive ones again.
            enabled = !isTaken(id) && !exclusiveChosen && !(isExclusive(id) && !m_chosen.isEmpty());
        }
        box->setEnabled(enabled);
    }
    if (m_save)
        m_save->setEnabled(!m_chosen.isEmpty());
}

void PositionsDialog::save()
{
    if (m_chosen.isEmpty())
        return;
    // A copy: the ticks must not change under the callback.
    const QStringList chosen = m_chosen;
    // Without a save callback, or when it answers false, the close callback is not reached and
    // m_chosen stays as it was.
    if (const SaveCallback onSave = m_onSave; onSave && onSave(chosen)) {
        if (const std::function<void()> onClose = m_onClose)
            onClose();
    }
}

} // namespace plyx::ui
