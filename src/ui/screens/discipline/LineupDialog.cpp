/*
 * Lets a user swap crew members between the racing line-up of one discipline and the rest of the
 * crew. openFor loads the line-up into a starting and a working copy; clicks change only the
 * working copy, and the pairs to save come from comparing the two. After each click rebuildColumns
 * redraws the athlete buttons and updateState decides whether saving is enabled. Only save writes
 * to the database, once the caller's canSave agrees. openFor has to run before the content is
 * built, since buildContent reads the crew, category and line-ups set there.
 */
#include "ui/screens/discipline/LineupDialog.h"

#include "core/checks.h"
#include "core/text.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "host/HostServices.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/controls/ConfirmAction.h"
#include "ui/controls/IssueList.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace plyx::ui {

namespace {

// Adds the first four characters of the birth date and the sport rank in brackets after the name,
// for example " (2001, КМС)". A missing part is left out, and with neither there are no brackets.
QString athleteText(const CrewMember& member)
{
    QStringList details;
    if (member.athlete.birthDate.size() >= 4)
        details << member.athlete.birthDate.left(4);
    if (!member.athlete.sportRank.isEmpty())
        details << member.athlete.sportRank;
    QString text = fullName(member.athlete);
    if (!details.isEmpty())
        text += u" (%1)"_s.arg(details.join(u", "_s));
    return text;
}

} // namespace

LineupDialog::LineupDialog(AppContext& ctx, CompetitionFile& file, const QString& discipline, CategoryId categoryId,
                           QWidget* parent)
    : ModalDialog(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_discipline(discipline)
    , m_categoryId(categoryId)
{
    setObjectName(u"lineupDialog"_s);
    // Goes through requestClose so that an unsaved swap is asked about; a direct setOpen(false)
    // skips that question.
    setOnClose([this] { requestClose(); });
    setContentFactory([this] { return buildContent(); });
}

void LineupDialog::openFor(const Crew& crew, std::function<bool()> canSave, std::function<void()> onSaved)
{
    // Closes without asking, so a swap left unsaved for the previous crew is dropped before its
    // state is replaced below.
    setOpen(false);
    const Database& db = m_file.db();
    m_crew = crew;
    // The dialog is constructed with the id alone; the key is read again on each opening, so a
    // category changed in between is picked up.
    for (const Category& c : listCategories(db))
        if (c.id == m_categoryId)
            m_category = c.key();
    m_canSave = std::move(canSave);
    m_onSaved = std::move(onSaved);
    m_starting = disciplineLineup(db, crew.id, m_discipline);
    m_working = m_starting;
    // An id left over from another crew would make the next click search m_working for an athlete
    // who isn't there, and indexOf would give -1.
    m_selectedOut.clear();
    m_selectedIn.clear();
    setTitle(u"Состав на %1 — %2"_s.arg(disciplineLabel(m_discipline).toLower(), crewLabel(crew)));
    setOpen(true);
}

// Nothing is recorded per click: the pairs are worked out anew from both lists, so updateState,
// requestClose and save judge the same state.
std::vector<SubstitutionPair> LineupDialog::pairs() const
{
    return substitutionPairs(m_starting, m_working);
}

ModalDialog::Content LineupDialog::buildContent()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* hint = new QLabel(u"%1, нужно %2 гребца. Нажмите на гребца слева и на запасного справа, чтобы поменять их "
                            u"местами."_s.arg(m_category.boatClass)
                                .arg(crewSize(m_category.boatClass)),
                            body);
    hint->setObjectName(u"lineupHintLabel"_s);
    hint->setProperty("plyxRole", u"muted"_s);
    hint->setWordWrap(true);
    column->addWidget(hint);

    auto* sides = new QHBoxLayout;
    sides->setSpacing(16);
    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    m_inTitle = new QLabel(body);
    m_inTitle->setObjectName(u"lineupInTitle"_s);
    m_inTitle->setProperty("plyxRole", u"caption"_s);
    left->addWidget(m_inTitle);
    m_inColumn = new QVBoxLayout;
    m_inColumn->setSpacing(6);
    left->addLayout(m_inColumn);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    auto* outTitle = new QLabel(u"Вне состава"_s, body);
    outTitle->setProperty("plyxRole", u"caption"_s);
    right->addWidget(outTitle);
    m_outColumn = new QVBoxLayout;
    m_outColumn->setSpacing(6);
    right->addLayout(m_outColumn);
    right->addStretch(1);
    sides->addLayout(left, 1);
    sides->addLayout(right, 1);
    column->addLayout(sides);

    m_issues = new IssueList(body);
    m_issues->setObjectName(u"lineupIssues"_s);
    column->addWidget(m_issues);

    auto* reasonTitle = new QLabel(u"Основание"_s, body);
    column->addWidget(reasonTitle);
    m_reason = new QLineEdit(u"Заявка тренера"_s, body);
    m_reason->setObjectName(u"lineupReasonField"_s);
    m_reason->setPlaceholderText(u"Например: решение ГСК"_s);
    reasonTitle->setBuddy(m_reason);
    column->addWidget(m_reason);
    m_board = new QCheckBox(
        u"Разрешение ГСК (изменение после подачи технической заявки, правила, раздел II, п. 2.4)"_s, body);
    m_board->setObjectName(u"lineupBoardCheck"_s);
    column->addWidget(m_board);
    m_allRemaining = new QCheckBox(u"Применить ко всем оставшимся дисциплинам"_s, body);
    m_allRemaining->setObjectName(u"lineupAllRemainingCheck"_s);
    column->addWidget(m_allRemaining);
    m_remaining = new QLabel(body);
    m_remaining->setObjectName(u"lineupRemainingLabel"_s);
    m_remaining->setProperty("plyxRole", u"muted"_s);
    m_remaining->setWordWrap(true);
    // The box starts unticked and toggled fires only on a change, so the label has to be hidden by
    // hand here.
    m_remaining->hide();
    column->addWidget(m_remaining);
    connect(m_allRemaining, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            QStringList names;
            // Queried at the moment of ticking, so the list reflects the database then, not when
            // the dialog was built.
            for (const QString& d : remainingDisciplines(m_file.db(), m_discipline, m_categoryId))
                names << disciplineLabel(d).toLower();
            m_remaining->setText(names.isEmpty() ? u"Оставшихся дисциплин без утверждённого протокола нет"_s
                                                 : u"Замена применится к: %1"_s.arg(names.join(u", "_s)));
        }
        m_remaining->setVisible(on);
    });

    auto* cancel = new QPushButton(u"Отмена"_s);
    cancel->setObjectName(u"lineupCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { requestClose(); });
    m_save = new QPushButton(u"Сохранить"_s);
    m_save->setObjectName(u"lineupSaveButton"_s);
    m_save->setProperty("kind", u"primary"_s);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });

    // Comes last because both calls use widgets made above: the title and the two columns, then
    // the issue list and the save button.
    rebuildColumns();
    updateState();
    return Content{body, {cancel, m_save}, m_save};
}

// Places a button per crew member in the order of m_crew.members, not of the line-up. m_working
// decides the side, and the selection of that side decides the highlight.
void LineupDialog::rebuildColumns()
{
    // Buttons are made afresh; the keyboard stays on the athlete it was on.
    QString focused;
    // Has to be read before the old buttons go. The athleteId property tells athlete buttons from
    // Save and Cancel, which keep their focus untouched.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->property("athleteId").isValid())
        focused = button->property("athleteId").toString();
    for (QVBoxLayout* side : {m_inColumn, m_outColumn}) {
        while (QLayoutItem* item = side->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                // A widget taken out of a layout stays a visible child of its parent, and deletion
                // waits for the event loop. It must wait, because this code runs inside the
                // clicked signal of one of these very buttons.
                w->hide();
                w->deleteLater();
            }
            // takeAt hands over ownership of the layout item, which is separate from the widget it
            // held.
            delete item;
        }
    }
    const ThemePalette& palette = currentPalette();
    QWidget* body = m_inTitle->parentWidget();
    QPushButton* refocus = nullptr;
    for (const CrewMember& member : m_crew.members) {
        const QString& id = member.athlete.id;
        const bool racing = m_working.contains(id);
        QString text = athleteText(member);
        if (!racing && member.isReserve)
            text += u" ← запасной"_s;
        auto* button = new QPushButton(text, body);
        button->setObjectName(u"lineupAthlete_"_s + id);
        button->setProperty("athleteId", id);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const bool selected = racing ? id == m_selectedOut : id == m_selectedIn;
        button->setProperty("selected", selected);
        if (selected)
            button->setStyleSheet(u"QPushButton { background: %1; color: %2; border-color: %1; }"_s.arg(
                palette.primary.name(), palette.surface.name()));
        // Although id is a reference, the capture copies the string, so the handler doesn't depend
        // on m_crew staying unchanged.
        connect(button, &QPushButton::clicked, this, [this, id] { click(id); });
        (racing ? m_inColumn : m_outColumn)->addWidget(button);
        if (id == focused)
            refocus = button;
    }
    m_inTitle->setText(u"На дистанции (%1)"_s.arg(m_working.size()));
    if (refocus)
        refocus->setFocus(Qt::OtherFocusReason);
}

// Keeps at most one selected athlete per side. A second click on the same athlete clears the
// choice, a click on another of that side moves it, and once both sides have one the swap happens
// at once. With A and B racing, clicking B and then C leaves A and C racing.
void LineupDialog::click(const QString& athleteId)
{
    const bool racing = m_working.contains(athleteId);
    QString& selected = racing ? m_selectedOut : m_selectedIn;
    selected = selected == athleteId ? QString() : athleteId;
    if (!m_selectedOut.isEmpty() && !m_selectedIn.isEmpty()) {
        // The newcomer takes the exact position of the athlete going out, so the others keep
        // theirs. The index is valid because m_selectedOut is only set to an id found in
        // m_working, and both selections are cleared whenever that list changes.
        m_working[m_working.indexOf(m_selectedOut)] = m_selectedIn;
        m_selectedOut.clear();
        m_selectedIn.clear();
    }
    rebuildColumns();
    updateState();
}

// Checks the working line-up against the whole crew, reserves included. Saving needs both a real
// difference from the start and an empty issue list.
void LineupDialog::updateState()
{
    std::vector<CrewEntryMember> members;
    for (const CrewMember& m : m_crew.members)
        members.push_back(crewEntryMember(m.athlete, m.isReserve));
    const std::vector<Issue> issues = checkLineup(m_category, members, m_working);
    m_issues->setIssues(issues);
    // m_save is a QPointer, so it reads as null once the button has been destroyed.
    if (m_save)
        m_save->setEnabled(!pairs().empty() && issues.empty());
}

// Asks only when there are pairs to lose; a selected athlete without a partner doesn't count.
// Declining leaves the dialog open with the working line-up intact.
void LineupDialog::requestClose()
{
    if (!pairs().empty()
        && !confirmAction(*m_ctx.host.dialogs, u"Замена не сохранена. Закрыть без сохранения?"_s, u"Закрыть"_s))
        return;
    setOpen(false);
}

void LineupDialog::save()
{
    const std::vector<SubstitutionPair> chosen = pairs();
    // Repeats the condition that enables the button, using the issues left by the last
    // updateState.
    if (chosen.empty() || !m_issues->issues().empty())
        return;
    // A missing callback counts as permission. On refusal the dialog stays open and nothing is
    // written.
    if (m_canSave && !m_canSave()) {
        m_ctx.error(u"Протокол утверждён: состав не меняется"_s);
        return;
    }
    try {
        saveSubstitutions(m_file.db(), m_crew.id, m_discipline, chosen, m_reason->text(), m_board->isChecked(),
                          m_allRemaining->isChecked());
    } catch (...) {
        // After a failure the dialog stays open with the swaps and the reason still in place, so
        // saving can be tried again.
        const QString message = errorText(std::current_exception());
        m_ctx.error(message.isEmpty() ? u"Не удалось сохранить состав"_s : message);
        return;
    }
    m_ctx.info(u"Состав на дисциплину сохранён"_s);
    // Copied before closing, since a callback that calls openFor would replace m_onSaved while it
    // is still running.
    std::function<void()> onSaved = m_onSaved;
    setOpen(false);
    if (onSaved)
        onSaved();
}

} // namespace plyx::ui
