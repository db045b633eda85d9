/*
 * Builds the edit form for a competition's details and a date field that can also be empty. Each
 * edit travels from a widget signal to a change set with one column filled in, then through
 * write() to the database; template and sport code edits have writers of their own. In the other
 * direction refresh() reads the stored competition and updates the existing widgets. The two
 * directions must not feed each other, so refresh relies on signals that fire for user input alone
 * or blocks them. The layout is built before the first refresh, because refresh dereferences the
 * widgets and looks fields up by object name.
 */
#include "ui/screens/setup/CompetitionInfoForm.h"

#include "core/dates.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "ui/Refresh.h"
#include "ui/Theme.h"
#include "ui/controls/FormField.h"
#include "ui/controls/KeyboardNavigation.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plyx::ui {
namespace {

// The date edit's minimum stands for "no date": it shows the special text.
const QDate kNoDate(1899, 12, 31);
// Upper bound for both the edit and the popup calendar. The two share it so that a day offered by
// the calendar is one the edit accepts.
const QDate kLastDate(2100, 12, 31);

// refresh() swaps this text with the locked one below, depending on whether the competition has
// any category.
const QString kTemplateHintFree =
    u"Определяет возрастные группы и оформление протоколов. Сменить можно, пока нет зачётов."_s;
const QString kTemplateHintLocked =
    u"Шаблон нельзя сменить: в соревновании уже есть зачёты. Удалите зачёты, чтобы выбрать другой шаблон."_s;
const QString kOutOfCompetitionHint =
    u"В правилах такого статуса нет (раздел V, п. 18.4). Нужен на местных стартах, когда гостевой экипаж "
    u"проходит дистанцию без зачёта. Признак ставится в карточке экипажа."_s;
const QString kRulesEditionHint =
    u"Расчёты этого соревнования выполнены по этой редакции правил. Изменить её нельзя."_s;

// Empty text and malformed text both give an invalid QDate, which the callers treat as "no date".
// "2025-02-30", for example, does not parse, so setValue() shows the empty state for it.
QDate dateFromIso(const QString& iso)
{
    return iso.isEmpty() ? QDate() : QDate::fromString(iso, Qt::ISODate);
}

// A drop-down whose width does not follow its longest entry.
QComboBox* makeCombo(const QString& name, const std::vector<std::pair<QString, QString>>& items)
{
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    // The id travels as item data and is what gets stored; the label is for display. Adding the
    // first item to an empty combo makes it current and emits currentIndexChanged, so callers
    // connect their write handlers after this function returns.
    for (const auto& [id, label] : items)
        combo->addItem(label, id);
    // A label cut at the field's width can still be read in full.
    QObject::connect(combo, &QComboBox::currentTextChanged, combo, &QComboBox::setToolTip);
    return combo;
}

// Selects the entry with the id without emitting; none when the id is unknown.
void syncCombo(QComboBox* combo, const QString& id)
{
    // findData() gives -1 for an unknown id, and setting index -1 clears the selection. The form
    // then shows no choice instead of a wrong one.
    const int index = combo->findData(id);
    if (combo->currentIndex() == index)
        return;
    {
        // Without the blocker a refresh would look like a user's choice and be written back. It
        // also silences currentTextChanged, which normally feeds the tooltip, so the tooltip is
        // set by hand afterwards.
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index);
    }
    combo->setToolTip(combo->currentText());
}

// Leaves a focused box alone, because setPlainText() resets the cursor and the undo history under
// the user's hands. The blocker is needed since textChanged, unlike QLineEdit::textEdited, also
// fires for text set by code.
void syncPlainText(QPlainTextEdit* edit, const QString& text)
{
    if (edit->hasFocus() || edit->toPlainText() == text)
        return;
    const QSignalBlocker block(edit);
    edit->setPlainText(text);
}

// A text box of the given number of lines, growing no further.
void fixLines(QPlainTextEdit* edit, int lines)
{
    edit->ensurePolished(); // the theme's font and padding
    const QFontMetrics metrics(edit->font());
    const QMargins margins = edit->contentsMargins();
    const int frame = 2 * edit->frameWidth();
    // Adds up text lines, the document's margin above and below, the widget's margins and the
    // frame. Three lines at 17 px with a document margin of 4 and a frame width of 1 give 51 + 8 +
    // 2 = 61 px before the widget's own margins.
    const int height = lines * metrics.lineSpacing() + 2 * static_cast<int>(edit->document()->documentMargin())
        + margins.top() + margins.bottom() + frame;
    edit->setFixedHeight(height);
}

QLabel* makeHintBelow(const QString& text, const QString& name)
{
    auto* hint = new QLabel(text);
    hint->setObjectName(name);
    hint->setProperty("plyxRole", u"hint"_s);
    // QLabel otherwise guesses the format and would render text that looks like markup as rich
    // text.
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    return hint;
}

// The layout reparents the widgets to the box, which then owns them. The box itself has no parent
// yet, so the caller must place it in a layout or another container.
QWidget* stackVertically(std::initializer_list<QWidget*> widgets, int spacing = 4)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (QWidget* w : widgets)
        column->addWidget(w);
    return box;
}

// Starts hidden, and a hidden label takes no room in a layout unless its size policy says
// otherwise. alignDatesRow() uses exactly that switch on the labels made here for the neighbours
// of the end date.
QLabel* makeErrorLabel(const QString& name)
{
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setProperty("plyxRole", u"danger"_s);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->hide();
    return label;
}

} // namespace

// ---- CalendarDateField ------------------------------------------------------------

namespace {

// A small calendar sheet drawn in the theme's muted colour.
class CalendarButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

    // The button has neither text nor icon, so the base hint knows nothing of the drawn sheet; 28
    // by 28 is the floor that leaves room for it.
    QSize sizeHint() const override
    {
        const QSize base = QToolButton::sizeHint();
        return {std::max(base.width(), 28), std::max(base.height(), 28)};
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints first so that the button's frame and hover state end up beneath
        // the sheet.
        QToolButton::paintEvent(event);
        const ThemePalette& colours = currentPalette();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(isEnabled() ? colours.muted : colours.border, 1.4));
        const QRectF sheet(QPointF(0, 0), QSizeF(14, 13));
        // Centres the 14 by 13 sheet. In a 28 by 28 button the centre is (14, 14) and the sheet's
        // own centre (7, 6.5), so with the extra half pixel the shift is (7, 8) and the box spans
        // 7 to 21 across and 8 to 21 down.
        const QRectF box = sheet.translated(QRectF(rect()).center() - sheet.center() + QPointF(0, 0.5));
        painter.drawRoundedRect(box, 2, 2);
        // The rule under the sheet's heading; the two short strokes that follow are the binding
        // rings, crossing the top edge from 2 above to 1.5 below.
        painter.drawLine(QPointF(box.left(), box.top() + 4), QPointF(box.right(), box.top() + 4));
        painter.drawLine(QPointF(box.left() + 4, box.top() - 2), QPointF(box.left() + 4, box.top() + 1.5));
        painter.drawLine(QPointF(box.right() - 4, box.top() - 2), QPointF(box.right() - 4, box.top() + 1.5));
    }
};

} // namespace

CalendarDateField::CalendarDateField(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    const QLocale russian(QLocale::Russian, QLocale::Russia);
    m_edit = new QDateEdit(this);
    m_edit->setLocale(russian);
    m_edit->setDisplayFormat(u"dd.MM.yyyy"_s);
    m_edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Qt shows the special value text exactly when the date equals the minimum, so the range has
    // to begin at the sentinel. Moving the minimum without the sentinel would make an empty field
    // display a real-looking date.
    m_edit->setDateRange(kNoDate, kLastDate);
    m_edit->setSpecialValueText(u"дд.мм.гггг"_s);
    m_edit->setDate(kNoDate);
    m_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The filter sees key presses before QDateEdit does, which lets eventFilter() replace its
    // handling of Tab, digits and the calendar shortcuts.
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);

    m_pick = new CalendarButton(this);
    m_pick->setToolTip(u"Выбрать в календаре"_s);
    m_pick->setAccessibleName(u"Выбрать в календаре"_s);
    row->addWidget(m_pick);

    m_clear = new QToolButton(this);
    m_clear->setText(u"✕"_s);
    m_clear->setToolTip(u"Очистить дату"_s);
    m_clear->setAccessibleName(u"Очистить дату"_s);
    row->addWidget(m_clear);

    // Qt::Popup makes this a separate window that closes on a click outside it, while the parent
    // still deletes it together with the field.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(u"calendarPopup"_s);
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto* popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setLocale(russian);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Starts one day after the sentinel, on 1 January 1900, so that picking a day can never mean
    // "no date".
    m_calendar->setDateRange(kNoDate.addDays(1), kLastDate);
    m_calendar->installEventFilter(this);
    popupLayout->addWidget(m_calendar);

    // Connected after the initial setDate(), so constructing the field emits no valueChanged.
    connect(m_edit, &QDateEdit::dateChanged, this, &CalendarDateField::onDateChanged);
    connect(m_pick, &QToolButton::clicked, this, &CalendarDateField::openCalendar);
    connect(m_clear, &QToolButton::clicked, this, &CalendarDateField::clear);
    // A mouse click arrives as clicked, Enter or a double click as activated. Should both arrive
    // for one day, the second changes nothing, because dateChanged fires only when the date
    // differs.
    connect(m_calendar, &QCalendarWidget::clicked, this, &CalendarDateField::pick);
    connect(m_calendar, &QCalendarWidget::activated, this, &CalendarDateField::pick);
    setFocusProxy(m_edit);
    updateClearButton();
}

// The sentinel is translated to empty text here and in onDateChanged(), so it does not leak out as
// a date. 5 March 2025 gives "2025-03-05".
QString CalendarDateField::value() const
{
    const QDate date = m_edit->date();
    return date == kNoDate ? QString() : date.toString(Qt::ISODate);
}

void CalendarDateField::setValue(const QString& isoDate)
{
    const QDate date = dateFromIso(isoDate);
    const QDate shown = date.isValid() ? date : kNoDate;
    if (m_edit->date() != shown) {
        // Blocking dateChanged keeps valueChanged silent, but it also bypasses onDateChanged();
        // that is why the clear button is updated explicitly below.
        const QSignalBlocker block(m_edit);
        m_edit->setDate(shown);
    }
    updateClearButton();
}

void CalendarDateField::clear()
{
    if (value().isEmpty())
        return;
    // Emits through onDateChanged.
    m_edit->setDate(kNoDate);
    if (m_clear->hasFocus())
        m_edit->setFocus(Qt::OtherFocusReason);
}

QDate CalendarDateField::emptyStart() const
{
    // Today is looked up on each call rather than stored, so a form left open past midnight still
    // starts from the current day.
    return m_emptyStart.isValid() ? m_emptyStart : QDate::currentDate();
}

void CalendarDateField::setInvalid(bool invalid)
{
    if (isInvalid() == invalid)
        return;
    // A style sheet can select on a dynamic property, but changing one does not restyle the
    // widget, hence the repolish. The early return above avoids that work, as showDateOrderError()
    // calls this on every refresh.
    m_edit->setProperty("invalid", invalid);
    repolish(m_edit);
}

bool CalendarDateField::isInvalid() const
{
    // A property that was never set reads as an invalid QVariant, which converts to false, so a
    // new field counts as valid.
    return m_edit->property("invalid").toBool();
}

void CalendarDateField::openCalendar()
{
    const QDate stored = m_edit->date();
    // The start day is merely preselected in the calendar. The edit keeps the sentinel until a day
    // is picked, so closing with Escape leaves an empty field empty.
    const QDate start = stored == kNoDate ? emptyStart() : stored;
    {
        const QSignalBlocker block(m_calendar);
        m_calendar->setSelectedDate(start);
        m_calendar->setCurrentPage(start.year(), start.month());
    }
    // Sized after the theme's font reached the calendar, or its last row is cut.
    m_popup->ensurePolished();
    m_popup->adjustSize();
    // Below the edit, or above it when the screen ends first.
    QPoint at = m_edit->mapToGlobal(QPoint(0, m_edit->height() + 2));
    if (const QScreen* screen = m_edit->screen()) {
        const QRect area = screen->availableGeometry();
        // With the edit's top at 874, its height 24 and the screen ending at 1079, the popup would
        // start at 900. If it is 250 tall it would reach 1150, so it moves above the edit, to 874
        // - 250 - 2 = 622.
        if (at.y() + m_popup->height() > area.bottom())
            at.setY(m_edit->mapToGlobal(QPoint(0, 0)).y() - m_popup->height() - 2);
        // Keeps the popup within the screen's width: on an area from 0 to 1919 a popup 300 wide
        // that starts at 1700 moves left to 1619. The inner max covers a popup wider than the
        // screen, since std::clamp requires its upper bound not to lie below the lower one.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

bool CalendarDateField::isCalendarOpen() const
{
    return m_popup->isVisible();
}

void CalendarDateField::closeCalendar()
{
    m_popup->hide();
    m_edit->setFocus(Qt::PopupFocusReason);
}

void CalendarDateField::pick(const QDate& date)
{
    // Closing first hands the focus to the edit before the new date is announced. A refresh that
    // follows the resulting write then finds the edit focused and leaves it alone.
    closeCalendar();
    // Emits through onDateChanged when the date is new.
    m_edit->setDate(date);
}

void CalendarDateField::onDateChanged(const QDate& date)
{
    // Updated before the signal goes out, so a listener finds the clear button already matching
    // the new value.
    updateClearButton();
    emit valueChanged(date == kNoDate ? QString() : date.toString(Qt::ISODate));
}

void CalendarDateField::updateClearButton()
{
    m_clear->setEnabled(!value().isEmpty());
}

bool CalendarDateField::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Returning true consumes the key, so Escape ends with the popup and does not also act on
    // whatever surrounds it.
    if (watched == m_calendar && key->key() == Qt::Key_Escape) {
        closeCalendar();
        return true;
    }
    if (watched != m_edit)
        return QWidget::eventFilter(watched, event);
    // Down counts only with Alt as its sole modifier. Plain Down stays with the edit, where it
    // steps the current section.
    if (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier)) {
        openCalendar();
        return true;
    }
    if (value().isEmpty() && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        // Tab steps through day, month and year; the "no date" text has no
        // sections, and the edit would keep the keyboard for ever.
        focusNextPrevChild(key->key() == Qt::Key_Tab);
        return true;
    }
    if (value().isEmpty() && key->text().size() == 1 && key->text().front().isDigit()) {
        // The sentinel year is no place to type a day into: the first digit
        // edits the day of the month the control starts from.
        const QDate start = emptyStart();
        {
            // Typing 3 while the field would start from 14 August 2025 first puts 01.08.2025 in
            // the edit with the day selected, and the same key then goes on to the edit as the
            // start of the day. The blocker keeps this interim 1 August from being reported, and
            // so stored, as the user's choice. Day 1 is used because it exists in every month.
            const QSignalBlocker block(m_edit);
            m_edit->setDate(QDate(start.year(), start.month(), 1));
        }
        m_edit->setSelectedSection(QDateTimeEdit::DaySection);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- CompetitionInfoForm ------------------------------------------------------------

CompetitionInfoForm::CompetitionInfoForm(AppContext& ctx, CompetitionFile& file, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
{
    setObjectName(u"competitionInfoForm"_s);
    // Must come first: the calls below work on the finished widgets, and m_title is still null
    // before this.
    buildLayout();
    advanceOnEnter(this);
    autoFocusOnShow(m_title);

    m_refresh = new RefreshScheduler(this, [this] { refresh(); });
    // Installed before refreshNow() so that it is in place for the very first read.
    m_refresh->setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(u"Не удалось прочитать сведения о соревновании: %1"_s.arg(errorText(error)));
    });
    m_refresh->watch(m_file);
    m_refresh->refreshNow();
}

CompetitionInfoForm::~CompetitionInfoForm() = default;

FormField* CompetitionInfoForm::addField(FormField* field)
{
    // Both the field's name and its key in m_fields derive from the control's object name
    // ("riverEdit" gives "riverEditField"). The control must therefore be named before it gets
    // here; unnamed controls would overwrite one another under the empty key.
    field->setObjectName(field->control()->objectName() + u"Field"_s);
    m_fields[field->control()->objectName()] = field;
    m_grid->layout()->addWidget(field);
    return field;
}

QLineEdit* CompetitionInfoForm::addTextField(const QString& caption, const QString& name, bool wide,
                                             QString CompetitionInfo::*source,
                                             std::optional<QString> CompetitionChanges::*target)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    addField(new FormField(caption, edit, {}, wide));
    // The two member pointers tie the box to its column in both directions: `source` is read by
    // the loop in refresh(), `target` is filled in by the handler below. A new text column needs
    // no further code in refresh().
    m_texts.emplace_back(edit, source);
    // textEdited fires for the user's typing and not for setText(), so values put in by refresh()
    // are not written back.
    connect(edit, &QLineEdit::textEdited, this, [this, target](const QString& text) {
        CompetitionChanges changes;
        changes.*target = text;
        write(changes);
    });
    return edit;
}

QComboBox* CompetitionInfoForm::addComboField(const QString& caption, const QString& name,
                                              const std::vector<std::pair<QString, QString>>& items,
                                              std::optional<QString> CompetitionChanges::*target, bool wide)
{
    QComboBox* combo = makeCombo(name, items);
    addField(new FormField(caption, combo, {}, wide));
    // This signal also fires when code changes the index, so refresh() has to go through
    // syncCombo(), which blocks it. Unlike text boxes, a combo made here is not registered for
    // refresh and needs its own line there.
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, target](int index) {
        // -1 means that nothing is selected; going on would store an empty id.
        if (index < 0)
            return;
        CompetitionChanges changes;
        changes.*target = combo->itemData(index).toString();
        write(changes);
    });
    return combo;
}

QPlainTextEdit* CompetitionInfoForm::addMultiLineField(const QString& caption, const QString& name, int lines,
                                                       QString CompetitionInfo::*source,
                                                       std::optional<QString> CompetitionChanges::*target)
{
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(name);
    // Tab moves on to the next field, as in the single-line boxes, instead of inserting a tab
    // character.
    edit->setTabChangesFocus(true);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    fixLines(edit, lines);
    addField(new FormField(caption, edit, {}, true));
    m_multiLines.emplace_back(edit, source);
    // textChanged also fires for text set by code; syncPlainText() blocks it during a refresh,
    // otherwise loading the stored text would write it again.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, target] {
        CompetitionChanges changes;
        changes.*target = edit->toPlainText();
        write(changes);
    });
    return edit;
}

void CompetitionInfoForm::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_grid = new QWidget(this);
    m_grid->setObjectName(u"infoGrid"_s);
    // Constructing the layout with m_grid as parent installs it there, so no pointer is kept and
    // later code reaches it through m_grid->layout().
    new FormGridLayout(m_grid);
    outer->addWidget(m_grid);
    // The stretch takes the leftover height, which keeps the fields at the top instead of
    // spreading them out.
    outer->addStretch(1);

    m_title = addTextField(u"Название соревнований"_s, u"titleEdit"_s, true, &CompetitionInfo::title,
                           &CompetitionChanges::title);

    // Drop-down while no category exists, a disabled box afterwards; both stay
    // and the stack shows one, so switching never rebuilds the form.
    m_templateStack = new QStackedWidget;
    m_templateStack->setObjectName(u"templateStack"_s);
    std::vector<std::pair<QString, QString>> templates;
    for (const CompetitionTemplate& t : competitionTemplates())
        templates.emplace_back(t.id, t.title);
    m_templateCombo = makeCombo(u"templateCombo"_s, templates);
    m_templateCombo->setAccessibleName(u"Шаблон"_s);
    m_templateBox = new QLineEdit;
    m_templateBox->setObjectName(u"templateBox"_s);
    m_templateBox->setAccessibleName(u"Шаблон"_s);
    m_templateBox->setEnabled(false);
    m_templateStack->addWidget(m_templateCombo);
    m_templateStack->addWidget(m_templateBox);
    m_templateStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The field wraps the stack, not the combo, so its key is "templateStack". refresh() uses that
    // key to change the hint, whichever of the two pages is showing.
    addField(new FormField(u"Шаблон"_s, m_templateStack, kTemplateHintFree, true));
    // Connected after the items are in, because filling the combo selects its first entry and
    // would otherwise call changeTemplate() while the form is being built.
    connect(m_templateCombo, &QComboBox::currentIndexChanged, this, &CompetitionInfoForm::chooseTemplate);

    m_grid->layout()->addWidget(buildDatesRow());

    addTextField(u"Река"_s, u"riverEdit"_s, false, &CompetitionInfo::river, &CompetitionChanges::river);
    addTextField(u"Порог, участок"_s, u"rapidEdit"_s, false, &CompetitionInfo::rapid, &CompetitionChanges::rapid);
    addTextField(u"Населённый пункт"_s, u"localityEdit"_s, false, &CompetitionInfo::locality,
                 &CompetitionChanges::locality);
    addTextField(u"Субъект РФ"_s, u"regionEdit"_s, false, &CompetitionInfo::region, &CompetitionChanges::region);

    m_outOfCompetition = new QCheckBox(u"Разрешить помечать экипажи как «вне конкурса»"_s);
    m_outOfCompetition->setObjectName(u"outOfCompetitionCheck"_s);
    QWidget* outOfCompetition =
        stackVertically({m_outOfCompetition, makeHintBelow(kOutOfCompetitionHint, u"outOfCompetitionHint"_s)});
    outOfCompetition->setObjectName(u"outOfCompetitionBox"_s);
    auto* outField = new FormField(u"Статус «вне конкурса»"_s, outOfCompetition, {}, true);
    outField->setObjectName(u"outOfCompetitionCheckField"_s);
    // Registered by hand because the field holds a box with the check and its hint; addField()
    // would have used the box's name instead of the check's.
    m_fields[u"outOfCompetitionCheck"_s] = outField;
    m_grid->layout()->addWidget(outField);
    // clicked comes from the user's action and not from setChecked(), so a refresh does not
    // trigger a write.
    connect(m_outOfCompetition, &QCheckBox::clicked, this, [this](bool checked) {
        CompetitionChanges changes;
        changes.allowOutOfCompetition = checked;
        write(changes);
    });

    std::vector<std::pair<QString, QString>> modes;
    for (const TerritoryMode& mode : territoryModes())
        modes.emplace_back(mode.id, mode.label);
    m_territoryCombo = addComboField(u"Показывать территорию"_s, u"territoryCombo"_s, modes,
                                     &CompetitionChanges::territoryDisplay, true);
    // Alone on its row between two wide fields: the row is its to use, so
    // the longest mode ("Автоматически по уровню соревнований") reads whole.
    m_territoryCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Has to follow both the filling of the combo and the policy change, as the size hint is taken
    // from them. The cap stops the combo from stretching across the whole row.
    m_territoryCombo->setMaximumWidth(m_territoryCombo->sizeHint().width());

    addTextField(u"Организатор"_s, u"organizerEdit"_s, true, &CompetitionInfo::organizer,
                 &CompetitionChanges::organizer);

    // Read-only rather than disabled, so the text can still be selected and copied. It is kept out
    // of m_texts because refresh() shows a label derived from the stored edition, not the stored
    // value itself.
    m_rulesEdition = new QLineEdit;
    m_rulesEdition->setObjectName(u"rulesEditionBox"_s);
    m_rulesEdition->setReadOnly(true);
    addField(new FormField(u"Редакция правил"_s, m_rulesEdition, kRulesEditionHint, true));

    addTextField(u"Статус в ЕКП"_s, u"ekpStatusEdit"_s, false, &CompetitionInfo::ekpStatus,
                 &CompetitionChanges::ekpStatus);
    addTextField(u"Номер ЕКП"_s, u"ekpNumberEdit"_s, false, &CompetitionInfo::ekpNumber,
                 &CompetitionChanges::ekpNumber);
    addTextField(u"Код вида спорта"_s, u"sportCodeEdit"_s, false, &CompetitionInfo::sportCode,
                 &CompetitionChanges::sportCode);

    addMultiLineField(u"Проводящие организации (каждая с новой строки)"_s, u"organizationsEdit"_s, 3,
                      &CompetitionInfo::organizations, &CompetitionChanges::organizations);
    addMultiLineField(u"Сайты (каждый с новой строки)"_s, u"websitesEdit"_s, 2, &CompetitionInfo::websites,
                      &CompetitionChanges::websites);

    m_sportCodes = buildSportCodesTable();
    auto* codesField = new FormField(u"Коды ВРВС для протоколов"_s, m_sportCodes, {}, true);
    codesField->setObjectName(u"sportCodesField"_s);
    // Keyed by the table's name while the field is called "sportCodesField", which breaks the
    // pattern addField() applies; hence the manual registration.
    m_fields[m_sportCodes->objectName()] = codesField;
    m_grid->layout()->addWidget(codesField);
}

QWidget* CompetitionInfoForm::buildDatesRow()
{
    // Level and the two dates share a row of their own, so the error under
    // the end date can be matched by invisible twins under its neighbours.
    m_datesRow = new QWidget;
    m_datesRow->setObjectName(u"datesRow"_s);
    m_datesRow->setProperty("formWide", true);
    auto* rowLayout = new FormGridLayout(m_datesRow);
    m_datesRow->installEventFilter(this);

    auto withShadow = [this](QWidget* control, const QString& name) {
        QLabel* shadow = makeErrorLabel(name);
        // The order of calls matters: alignDatesRow() takes the index in this list as the field's
        // place in the row, so the level must come first (0) and the start date second (1).
        m_errorShadows.push_back(shadow);
        return stackVertically({control, shadow});
    };
    // The field wraps the box, but its name, accessible name and map key follow the inner control.
    // For the start date that control is the inner edit, so the field is "dateStartEditField", not
    // a name built on "dateStartField".
    auto addToRow = [&](const QString& caption, QWidget* box, QWidget* control) {
        auto* field = new FormField(caption, box);
        control->setAccessibleName(caption);
        field->setObjectName(control->objectName() + u"Field"_s);
        m_fields[control->objectName()] = field;
        rowLayout->addWidget(field);
    };

    std::vector<std::pair<QString, QString>> levels;
    for (const CompetitionLevel& level : competitionLevels())
        levels.emplace_back(level.id, level.label);
    m_levelCombo = makeCombo(u"levelCombo"_s, levels);
    addToRow(u"Уровень соревнований"_s, withShadow(m_levelCombo, u"levelShadow"_s), m_levelCombo);
    connect(m_levelCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        CompetitionChanges changes;
        // The level is kept in the `status` column, and refresh() reads it back from there.
        changes.status = m_levelCombo->itemData(index).toString();
        write(changes);
    });

    m_dateStart = new CalendarDateField;
    m_dateStart->setObjectName(u"dateStartField"_s);
    m_dateStart->dateEdit()->setObjectName(u"dateStartEdit"_s);
    m_dateStart->calendarButton()->setObjectName(u"dateStartCalendarButton"_s);
    m_dateStart->clearButton()->setObjectName(u"dateStartClearButton"_s);
    m_dateStart->calendar()->setObjectName(u"dateStartCalendar"_s);
    addToRow(u"Дата начала"_s, withShadow(m_dateStart, u"dateStartShadow"_s), m_dateStart->dateEdit());
    connect(m_dateStart, &CalendarDateField::valueChanged, this, [this](const QString& date) {
        CompetitionChanges changes;
        // Empty text still fills the optional, so clearing the date is passed on as a change and
        // differs from a column left out of the change set.
        changes.dateStart = date;
        write(changes);
    });

    m_dateEnd = new CalendarDateField;
    m_dateEnd->setObjectName(u"dateEndField"_s);
    m_dateEnd->dateEdit()->setObjectName(u"dateEndEdit"_s);
    m_dateEnd->calendarButton()->setObjectName(u"dateEndCalendarButton"_s);
    m_dateEnd->clearButton()->setObjectName(u"dateEndClearButton"_s);
    m_dateEnd->calendar()->setObjectName(u"dateEndCalendar"_s);
    m_dateOrderError = makeErrorLabel(u"dateOrderError"_s);
    // The end date carries the real error label, while the other two fields got hidden twins from
    // withShadow().
    addToRow(u"Дата окончания"_s, stackVertically({m_dateEnd, m_dateOrderError}), m_dateEnd->dateEdit());
    connect(m_dateEnd, &CalendarDateField::valueChanged, this, [this](const QString& date) {
        CompetitionChanges changes;
        changes.dateEnd = date;
        write(changes);
    });
    return m_datesRow;
}

QWidget* CompetitionInfoForm::buildSportCodesTable()
{
    auto* table = new QWidget;
    table->setObjectName(u"sportCodesTable"_s);
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);

    const QStringList classes = boatClasses();
    // Column 0 holds the discipline names and row 0 the headings, so boat class c sits in column c
    // + 1 and the disciplines begin at row 1.
    const QStringList headers = QStringList{u"Дисциплина"_s} + classes;
    for (int column = 0; column < headers.size(); ++column) {
        auto* header = new QLabel(headers[column], table);
        header->setProperty("plyxRole", u"muted"_s);
        grid->addWidget(header, 0, column);
    }
    int row = 1;
    for (const Discipline& discipline : disciplines()) {
        auto* label = new QLabel(discipline.label, table);
        grid->addWidget(label, row, 0);
        for (int c = 0; c < classes.size(); ++c) {
            const QString& boatClass = classes[c];
            auto* edit = new QLineEdit(table);
            edit->setObjectName(u"sportCode_%1_%2"_s.arg(discipline.id, boatClass));
            edit->setAccessibleName(u"Код ВРВС: %1, %2"_s.arg(discipline.label, boatClass));
            grid->addWidget(edit, row, c + 1);
            m_codeEdits[{discipline.id, boatClass}] = edit;
            // Both keys are captured by value. `boatClass` refers into the local list, and a
            // captured reference would dangle once this function returns.
            connect(edit, &QLineEdit::textEdited, this, [this, id = discipline.id, boatClass](const QString& code) {
                writeCode(id, boatClass, code);
            });
        }
        ++row;
    }
    // The stretch factors share out the width: with three boat classes the total is 2 + 3 * 3 =
    // 11, so the names get 2/11 and each class 3/11.
    grid->setColumnStretch(0, 2);
    for (int c = 1; c <= classes.size(); ++c)
        grid->setColumnStretch(c, 3);
    return table;
}

FormField* CompetitionInfoForm::fieldOf(const QString& controlName) const
{
    // An unknown name gives null. refresh() uses the results unchecked, so the names it asks for
    // must match those registered while the form is built.
    const auto it = m_fields.find(controlName);
    return it == m_fields.end() ? nullptr : it->second;
}

// ---- Writing ----------------------------------------------------------------------

void CompetitionInfoForm::write(const CompetitionChanges& changes)
{
    // Writers run inside Qt signal handlers, and an exception must not escape into the event loop,
    // so it ends here as a message. No refresh is requested, which leaves the user's text in the
    // field.
    try {
        updateCompetition(m_file.db(), changes, m_ctx.now());
    } catch (...) {
        m_ctx.error(u"Не удалось сохранить сведения о соревновании: %1"_s.arg(errorText(std::current_exception())));
    }
}

void CompetitionInfoForm::chooseTemplate(int index)
{
    if (index < 0)
        return;
    try {
        changeTemplate(m_file.db(), m_templateCombo->itemData(index).toString(), m_ctx.now());
    } catch (...) {
        m_ctx.error(u"Не удалось сменить шаблон: %1"_s.arg(errorText(std::current_exception())));
        m_refresh->requestRefresh(); // back to the stored template
    }
}

// Codes are stored per discipline and boat class rather than as columns of the competition, so
// they bypass CompetitionChanges and write().
void CompetitionInfoForm::writeCode(const QString& discipline, const QString& boatClass, const QString& code)
{
    try {
        setDisciplineCode(m_file.db(), discipline, boatClass, code);
    } catch (...) {
        m_ctx.error(u"Не удалось сохранить код ВРВС: %1"_s.arg(errorText(std::current_exception())));
    }
}

// ---- Reading ----------------------------------------------------------------------

void CompetitionInfoForm::refresh()
{
    // These reads come before any widget is touched, so if one of them throws, the form stays as
    // it was and the scheduler's error handler reports it.
    const Database& db = m_file.db();
    const CompetitionInfo info = readCompetition(db);
    const CompetitionTemplate& current = templateById(info.templateId);
    const bool hasCategories = !listCategories(db).empty();

    for (const auto& [edit, source] : m_texts)
        syncText(edit, info.*source);
    for (const auto& [edit, source] : m_multiLines)
        syncPlainText(edit, info.*source);

    // The cast gives both branches a common type; QLineEdit* and QComboBox* do not convert to each
    // other.
    m_templateStack->setCurrentWidget(hasCategories ? static_cast<QWidget*>(m_templateBox) : m_templateCombo);
    fieldOf(u"templateStack"_s)->setHint(hasCategories ? kTemplateHintLocked : kTemplateHintFree);
    // Both pages are updated, whichever is visible, so the hidden one is already right when the
    // first category is added or the last one removed.
    syncCombo(m_templateCombo, current.id);
    m_templateBox->setText(current.title);

    syncCombo(m_levelCombo, info.status);
    // A competition without a stored mode shows the automatic one. This is display only; nothing
    // is written until the user picks an entry.
    syncCombo(m_territoryCombo, info.territoryDisplay.isEmpty() ? autoTerritoryMode() : info.territoryDisplay);

    // Setting the date while the user is typing would overwrite a half-entered section, so a
    // focused edit is skipped.
    if (!m_dateStart->dateEdit()->hasFocus())
        m_dateStart->setValue(info.dateStart);
    if (!m_dateEnd->dateEdit()->hasFocus())
        m_dateEnd->setValue(info.dateEnd);
    // Each date starts from the other when it is empty: with a start of 2025-06-10 and no end, the
    // end date's calendar opens on 10 June 2025. If both are empty the dates passed are invalid
    // and today is used.
    m_dateStart->setEmptyStart(dateFromIso(info.dateEnd));
    m_dateEnd->setEmptyStart(dateFromIso(info.dateStart));
    // Checks the stored dates, not the displayed ones, which may differ while one of the edits has
    // the focus.
    showDateOrderError(dateOrderError(info.dateStart, info.dateEnd));

    if (m_outOfCompetition->isChecked() != info.allowOutOfCompetition) {
        const QSignalBlocker block(m_outOfCompetition);
        m_outOfCompetition->setChecked(info.allowOutOfCompetition);
    }

    const QString rulesEdition = rulesEditionLabel(info.rulesEdition);
    if (syncText(m_rulesEdition, rulesEdition)) {
        // Setting text leaves the cursor at the end, so a long label would show its tail; this
        // scrolls back to the beginning, and the tooltip holds the full text.
        m_rulesEdition->setCursorPosition(0);
        m_rulesEdition->setToolTip(rulesEdition);
    }

    // Hiding does not erase: these three boxes are still filled by the loop above, so they show
    // stored values as soon as a sport event template is chosen.
    for (const QString& name : {u"ekpStatusEdit"_s, u"ekpNumberEdit"_s, u"sportCodeEdit"_s})
        fieldOf(name)->setVisible(current.sportEvent);
    fieldOf(m_sportCodes->objectName())->setVisible(current.sportEvent);
    // Skips a lookup per cell while the table is hidden. The cells are filled by the first refresh
    // that finds a sport event template.
    if (current.sportEvent) {
        for (const auto& [key, edit] : m_codeEdits)
            syncText(edit, disciplineCode(db, key.first, key.second));
    }
}

void CompetitionInfoForm::showDateOrderError(const QString& message)
{
    m_dateOrderError->setText(message);
    m_dateOrderError->setVisible(!message.isEmpty());
    m_dateEnd->setInvalid(!message.isEmpty());
    // The twins carry the same text, so at equal width they wrap to the same height as the real
    // label. They are never shown; only their space is used.
    for (QLabel* shadow : m_errorShadows)
        shadow->setText(message);
    // Must follow setText(), because alignDatesRow() decides from the label's text whether there
    // is an error.
    alignDatesRow();
}

void CompetitionInfoForm::alignDatesRow()
{
    // The fields are level, start, end: a twin keeps its height only while
    // its field sits in the end date's row.
    const auto* layout = static_cast<const FormGridLayout*>(m_datesRow->layout());
    const int columns = FormGridLayout::columnsFor(m_datesRow->contentsRect().width(), layout->horizontalSpacing());
    // The end date has index 2, so integer division gives its row. With 3 columns that is row 0,
    // shared by level (0/3) and start (1/3), and both twins keep their space. With 2 columns it is
    // row 1 while both neighbours are in row 0, and with 1 column each field has its own row, so
    // no space is kept. `columns` must be at least 1.
    const int endRow = 2 / columns;
    const bool error = !m_dateOrderError->text().isEmpty();
    for (int i = 0; i < static_cast<int>(m_errorShadows.size()); ++i) {
        QLabel* shadow = m_errorShadows[i];
        const bool keep = error && i / columns == endRow;
        // Setting a size policy triggers a new layout, and this also runs on resize, so an
        // unchanged twin is skipped to avoid needless or repeating layout passes.
        if (shadow->sizePolicy().retainSizeWhenHidden() == keep)
            continue;
        // sizePolicy() returns a copy, so the changed policy has to be set back.
        QSizePolicy policy = shadow->sizePolicy();
        policy.setRetainSizeWhenHidden(keep);
        shadow->setSizePolicy(policy);
    }
}

bool CompetitionInfoForm::eventFilter(QObject* watched, QEvent* event)
{
    // A new width can change the number of columns, and with it which neighbours share the end
    // date's row. The event is then passed on, so the row still handles its own resize.
    if (watched == m_datesRow && event->type() == QEvent::Resize)
        alignDatesRow();
    return QWidget::eventFilter(watched, event);
}

} // namespace plyx::ui
