/*
 * Builds the chief judge's report screen, keeps its hand-typed fields in the competition file and
 * saves the report as a PDF. refresh() reads the file and fills the cards; edits travel the other
 * way through commitField(), which compares a field with m_stored, the state last read from the
 * file, and writes a difference. Fields are committed on losing focus, on Enter in a one-line
 * field, and before the screen is left, hidden, destroyed or saved as PDF. The widgets must exist
 * before the first refresh(), which is the constructor's last step.
 */
#include "ui/screens/reports/ChiefReportScreen.h"

#include "core/checks.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "documents/protocols/ProtocolFileName.h"
#include "documents/protocols/SavePdf.h"
#include "documents/report/ChiefReportDocument.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/controls/FormField.h"
#include "ui/controls/IssueList.h"
#include "ui/screens/reports/ReportWidgets.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plyx::ui {

namespace {

// Used in column 0 of the podium table: showResults() stores the source text under it and
// PodiumCategoryDelegate reads it.
constexpr int kSourceRole = Qt::UserRole;

// Both arguments go in with one arg() call, so a "%2" inside the expected text would not be taken
// for the second placeholder.
QString sectionHint(const ReportSectionDefault& section)
{
    return QStringLiteral("Ожидается: %1. Если не менять, в отчёт пойдёт: «%2»").arg(section.expected, section.text);
}

// No number gives an empty text while zero gives "0", so the two stay apart in the field.
QString spectatorsText(const std::optional<int>& spectators)
{
    return spectators ? QString::number(*spectators) : QString();
}

// Blanks alone count as empty; other text is returned untrimmed.
QString dashIfEmpty(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("—") : text;
}

// The category label, then its source in muted parentheses.
class PodiumCategoryDelegate : public ReportCellDelegate {
public:
    using ReportCellDelegate::ReportCellDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QString source = QStringLiteral("(%1)").arg(index.data(kSourceRole).toString());
        const QRect area = option.rect.adjusted(kPadding, 6, -kPadding, -6);
        const QFontMetrics metrics(opt.font);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(QPalette::Text));
        // Measured with the same rectangle and flags as the drawing below, so first.bottom() is
        // where the wrapped label ends and the source line can start one pixel lower.
        const QRect first = metrics.boundingRect(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        painter->setPen(currentPalette().muted);
        // The source gets a single line, cut with an ellipsis, while the label above may wrap over
        // several.
        painter->drawText(QRect(area.left(), first.bottom() + 1, area.width(), area.bottom() - first.bottom()),
                          Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(source, Qt::ElideRight, area.width()));
        painter->restore();
    }

    // Adds one line to what the base class asks for, the room the source is painted in. Without it
    // fitTables() would make the rows too low for the source.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize base = ReportCellDelegate::sizeHint(option, index);
        return {base.width(), base.height() + QFontMetrics(option.font).lineSpacing()};
    }
};

QPlainTextEdit* threeLineArea(QWidget* parent, const QString& name)
{
    auto* area = new QPlainTextEdit(parent);
    area->setObjectName(name);
    // Tab moves to the next field instead of entering a tab character, and leaving the field that
    // way also saves it.
    area->setTabChangesFocus(true);
    const int lines = 3 * area->fontMetrics().lineSpacing();
    // Three lines plus what surrounds the text: line spacing 16, document margin 4 and frame 1
    // give 48 + 8 + 2 + 8 = 66 pixels.
    area->setFixedHeight(lines + 2 * static_cast<int>(area->document()->documentMargin()) + 2 * area->frameWidth() + 8);
    return area;
}

} // namespace

ChiefReportScreen::ChiefReportScreen(AppContext& ctx, CompetitionFile& file, std::function<void()> back,
                                     QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_back(std::move(back))
{
    setObjectName(QStringLiteral("chiefReportScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 18, 32, 0);
    column->setSpacing(12);
    const ReportTopRow top = addReportTopRow(this, column, QStringLiteral("Отчёт главного судьи"),
                                             QStringLiteral("Сохранить PDF"), QStringLiteral("saveReportPdfButton"));
    // Saves before the callback, which may take this screen away. Without a callback the button
    // just saves.
    connect(top.back, &QPushButton::clicked, this, [this] {
        commitFields();
        if (m_back)
            m_back();
    });
    connect(top.action, &QPushButton::clicked, this, [this] { savePdf(); });

    m_page = new QScrollArea(this);
    m_page->setObjectName(QStringLiteral("chiefReportPage"));
    m_page->setWidgetResizable(true);
    m_page->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget() near the end hands it to the scroll area, which then
    // owns it.
    auto* holder = new QWidget;
    auto* cards = new QVBoxLayout(holder);
    cards->setContentsMargins(0, 6, 0, 24);
    cards->setSpacing(16);

    QVBoxLayout* issues = addReportCard(holder, cards, QStringLiteral("Замечания"), QStringLiteral("reportIssuesCard"));
    m_issues = new IssueList(holder);
    m_issues->setObjectName(QStringLiteral("reportIssueList"));
    m_issues->setEmptyText(kNoIssuesText);
    issues->addWidget(m_issues);

    buildFieldsCard(holder, cards);

    QVBoxLayout* participants =
        addReportCard(holder, cards, QStringLiteral("I. Участники"), QStringLiteral("reportParticipantsCard"));
    m_participants = makeReportTable(holder, QStringLiteral("participantsTable"),
                                     {QString(), QStringLiteral("Всего"), QStringLiteral("МС"), QStringLiteral("КМС"),
                                      QStringLiteral("I разряд"), QStringLiteral("Массовые"), QStringLiteral("Команд")});
    // Men, women and total: the rows are fixed, and showParticipants() fills exactly these.
    m_participants->setRowCount(3);
    m_participants->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < m_participants->columnCount(); ++c) {
        m_participants->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
        m_participants->horizontalHeader()->resizeSection(c, 104);
        m_participants->model()->setHeaderData(c, Qt::Horizontal, QVariant::fromValue(Qt::AlignCenter),
                                               Qt::TextAlignmentRole);
    }
    participants->addWidget(m_participants);
    m_territories = new QLabel(holder);
    m_territories->setObjectName(QStringLiteral("territoriesLabel"));
    m_territories->setProperty("plyxRole", QStringLiteral("muted"));
    m_territories->setWordWrap(true);
    participants->addWidget(m_territories);

    QVBoxLayout* results =
        addReportCard(holder, cards, QStringLiteral("III. Результаты"), QStringLiteral("reportResultsCard"));
    m_noResults = new QLabel(QStringLiteral("Результаты не сформированы"), holder);
    m_noResults->setObjectName(QStringLiteral("noResultsLabel"));
    m_noResults->setProperty("plyxRole", QStringLiteral("muted"));
    results->addWidget(m_noResults);
    m_podiums = makeReportTable(holder, QStringLiteral("podiumTable"),
                                {QStringLiteral("Зачёт"), QStringLiteral("1 место"), QStringLiteral("2 место"),
                                 QStringLiteral("3 место")});
    // The table is the delegate's parent and deletes it, since setItemDelegateForColumn() takes no
    // ownership.
    m_podiums->setItemDelegateForColumn(0, new PodiumCategoryDelegate(m_podiums));
    m_podiums->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_podiums->horizontalHeader()->resizeSection(0, 200);
    for (int c = 1; c < 4; ++c)
        m_podiums->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    results->addWidget(m_podiums);

    QVBoxLayout* judges =
        addReportCard(holder, cards, QStringLiteral("VI. Судейская коллегия"), QStringLiteral("reportJudgesCard"));
    auto* judgesNote = new QLabel(QStringLiteral("Удостоверение правится в карточке судьи в справочнике."), holder);
    judgesNote->setProperty("plyxRole", QStringLiteral("muted"));
    judges->addWidget(judgesNote);
    m_judges = makeReportTable(holder, QStringLiteral("judgesTable"),
                               {QStringLiteral("Ф.И.О."), QStringLiteral("Категория"),
                                QStringLiteral("Удостоверение (приказ)"), QStringLiteral("Должность"),
                                QStringLiteral("Оценка")});
    // The table itself takes no focus, but the grade boxes in its last column are widgets with
    // their own focus policy and can still be reached by keyboard.
    m_judges->setFocusPolicy(Qt::NoFocus);
    QHeaderView* judgeHeader = m_judges->horizontalHeader();
    judgeHeader->setSectionResizeMode(0, QHeaderView::Stretch);
    judgeHeader->setSectionResizeMode(1, QHeaderView::Fixed);
    judgeHeader->resizeSection(1, 110);
    m_judges->model()->setHeaderData(1, Qt::Horizontal, QVariant::fromValue(Qt::AlignCenter), Qt::TextAlignmentRole);
    judgeHeader->setSectionResizeMode(2, QHeaderView::Stretch);
    judgeHeader->setSectionResizeMode(3, QHeaderView::Stretch);
    judgeHeader->setSectionResizeMode(4, QHeaderView::Fixed);
    judgeHeader->resizeSection(4, 210);
    // Leaves 36 pixels for a grade box between the 4-pixel margins that showJudges() puts above
    // and below it.
    m_judges->verticalHeader()->setMinimumSectionSize(44);
    judges->addWidget(m_judges);

    cards->addStretch(1);
    m_page->setWidget(holder);
    column->addWidget(m_page, 1);

    // Set before watch(), so the handler is in place once the file is being watched.
    m_refresh.setErrorHandler([this](const std::exception_ptr& error) {
        m_ctx.error(QStringLiteral("Не удалось прочитать соревнование: %1").arg(errorText(error)));
    });
    m_refresh.watch(m_file);
    refresh();
}

ChiefReportScreen::~ChiefReportScreen()
{
    // Leaving the screen by a way that took no focus (a shortcut, the window
    // closing) still keeps what was typed.
    if (!m_file.isClosed())
        commitFields();
    // The fields are children, deleted later by the QWidget destructor when this class's members
    // are already gone. Taking the filter off keeps a late focus-out from coming back here.
    for (QWidget* field : std::initializer_list<QWidget*>{m_spectators, m_sportBase, m_doctorConclusion, m_conclusion,
                                                          m_doctorName, m_responsibleName})
        field->removeEventFilter(this);
}

// Creates the hand-typed fields and hooks up their saving. The hints quote chiefReportDefaults(),
// so the text announced for an untouched section follows the defaults.
void ChiefReportScreen::buildFieldsCard(QWidget* page, QVBoxLayout* column)
{
    QVBoxLayout* card = addReportCard(page, column, QStringLiteral("Вводится вручную"), QStringLiteral("reportFieldsCard"));
    auto* form = new QWidget(page);
    auto* grid = new FormGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    const ChiefReportDefaults& defaults = chiefReportDefaults();

    m_spectators = new QLineEdit(form);
    m_spectators->setObjectName(QStringLiteral("spectatorsField"));
    m_spectators->setMaximumWidth(240);
    grid->addWidget(new FormField(QStringLiteral("Количество зрителей"), m_spectators,
                                  QStringLiteral("Число зрителей на соревнованиях; пусто — в отчёте останется пустая "
                                                 "ячейка"),
                                  false, form));
    m_sportBase = threeLineArea(form, QStringLiteral("sportBaseField"));
    grid->addWidget(new FormField(QStringLiteral("II. Спортивная база"), m_sportBase, sectionHint(defaults.sportBase),
                                  true, form));
    m_doctorConclusion = threeLineArea(form, QStringLiteral("doctorConclusionField"));
    grid->addWidget(new FormField(QStringLiteral("IV. Заключение врача"), m_doctorConclusion,
                                  sectionHint(defaults.doctorConclusion), true, form));
    m_conclusion = threeLineArea(form, QStringLiteral("conclusionField"));
    grid->addWidget(new FormField(QStringLiteral("V. Заключение главного судьи"), m_conclusion,
                                  sectionHint(defaults.conclusion), true, form));
    m_doctorName = new QLineEdit(form);
    m_doctorName->setObjectName(QStringLiteral("doctorNameField"));
    grid->addWidget(new FormField(QStringLiteral("Врач (зам. главного судьи по медицинскому обслуживанию)"),
                                  m_doctorName,
                                  QStringLiteral("Фамилия и инициалы, например «Иванов И. И.»; пусто — в отчёте линия "
                                                 "для рукописной подписи"),
                                  true, form));
    m_responsibleName = new QLineEdit(form);
    m_responsibleName->setObjectName(QStringLiteral("responsibleNameField"));
    grid->addWidget(new FormField(QStringLiteral("Ответственный за проведение"), m_responsibleName,
                                  QStringLiteral("Кто отвечает за проведение соревнований (фамилия и инициалы); пусто — "
                                                 "линия для рукописной подписи"),
                                  true, form));
    card->addWidget(form);

    // One filter serves both kinds of editor, as QPlainTextEdit has no editingFinished signal like
    // that of QLineEdit.
    for (QWidget* field : std::initializer_list<QWidget*>{m_spectators, m_sportBase, m_doctorConclusion, m_conclusion,
                                                          m_doctorName, m_responsibleName})
        field->installEventFilter(this);
    // Enter saves a one-line field while the cursor stays in it. In the three-line areas Enter is
    // a line break, so they are saved on leaving.
    for (QLineEdit* edit : {m_spectators, m_doctorName, m_responsibleName})
        connect(edit, &QLineEdit::returnPressed, this, [this, edit] { commitField(edit); });
}

// Watches without taking the event: the base result is returned, and the field still does its own
// focus handling.
bool ChiefReportScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        commitField(watched);
    return QWidget::eventFilter(watched, event);
}

// A new width wraps the cell texts differently, so the row heights have to be worked out again.
void ChiefReportScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitTables();
}

void ChiefReportScreen::hideEvent(QHideEvent* event)
{
    // The root hides a screen it replaces while the file is still open.
    commitFields();
    QWidget::hideEvent(event);
}

// Saves one field if it differs from m_stored. The branches exclude each other, so a call sets at
// most one member of the changes.
void ChiefReportScreen::commitField(QObject* field)
{
    // A focus-out can still arrive when the file is closed, and there is nothing left to write to.
    if (m_file.isClosed())
        return;
    ChiefReportChanges changes;
    if (field == m_spectators) {
        // Compared as a number and not as text: with 12 stored, "12 человек" is no change, so
        // nothing is written and the second branch just tidies the display.
        const std::optional<int> typed = parseSpectators(m_spectators->text());
        if (typed != m_stored.spectators)
            changes.spectators = typed;
        else if (m_spectators->text() != spectatorsText(typed))
            m_spectators->setText(spectatorsText(typed)); // "12 человек" reads back as 12
    } else if (field == m_sportBase && m_sportBase->toPlainText() != m_stored.sportBase) {
        changes.sportBase = m_sportBase->toPlainText();
    } else if (field == m_doctorConclusion && m_doctorConclusion->toPlainText() != m_stored.doctorConclusion) {
        changes.doctorConclusion = m_doctorConclusion->toPlainText();
    } else if (field == m_conclusion && m_conclusion->toPlainText() != m_stored.conclusion) {
        changes.conclusion = m_conclusion->toPlainText();
    } else if (field == m_doctorName && m_doctorName->text() != m_stored.doctorName) {
        changes.doctorName = m_doctorName->text();
    } else if (field == m_responsibleName && m_responsibleName->text() != m_stored.responsibleName) {
        changes.responsibleName = m_responsibleName->text();
    } else {
        // An unchanged text field ends here, as does an object that is none of the fields.
        return;
    }
    // Nothing is set when the spectators number is the stored one; the empty write is skipped.
    if (!changes.spectators && !changes.sportBase && !changes.doctorConclusion && !changes.conclusion
        && !changes.doctorName && !changes.responsibleName)
        return;
    try {
        updateChiefReport(m_file.db(), changes);
        // Read back instead of copied from the editors, so the next comparison runs against what
        // the file holds. If the write throws, m_stored keeps the old values, the field still
        // differs and the next commit tries again.
        m_stored = readChiefReport(m_file.db());
    } catch (...) {
        m_ctx.error(QStringLiteral("Не удалось сохранить отчёт: %1").arg(errorText(std::current_exception())));
    }
}

// Cheap to call repeatedly, as unchanged fields return early. Each field is written on its own: a
// failed write is reported by commitField(), and the fields after it still get their turn.
void ChiefReportScreen::commitFields()
{
    for (QObject* field : std::initializer_list<QObject*>{m_spectators, m_sportBase, m_doctorConclusion, m_conclusion,
                                                          m_doctorName, m_responsibleName})
        commitField(field);
}

// Reads everything first and shows it afterwards, so an exception while reading leaves the old
// display in place.
void ChiefReportScreen::refresh()
{
    const Database& db = m_file.db();
    const ChiefReportData data = buildChiefReport(db);
    // Renewed even while a field is being edited; that field keeps its typed text and is compared
    // with this newer state when it is committed.
    m_stored = readChiefReport(db);

    std::vector<Issue> issues;
    for (const QString& text : data.issues)
        issues.push_back(Issue{IssueLevel::Warning, text, std::nullopt, std::nullopt});
    m_issues->setIssues(issues);

    showFields(m_stored);
    showParticipants(data);
    showResults(data);
    showJudges(data);
    // Comes last because the row heights depend on the texts just set.
    fitTables();
}

void ChiefReportScreen::showFields(const ChiefReportFields& stored)
{
    // A field being typed in keeps its text.
    syncText(m_spectators, spectatorsText(stored.spectators));
    syncText(m_doctorName, stored.doctorName);
    syncText(m_responsibleName, stored.responsibleName);
    const std::pair<QPlainTextEdit*, QString> areas[] = {
        {m_sportBase, stored.sportBase}, {m_doctorConclusion, stored.doctorConclusion}, {m_conclusion, stored.conclusion}};
    // setPlainText() resets the cursor and the undo history, so it runs just for an area without
    // focus whose text differs.
    for (const auto& [area, text] : areas)
        if (!area->hasFocus() && area->toPlainText() != text)
            area->setPlainText(text);
}

void ChiefReportScreen::showParticipants(const ChiefReportData& data)
{
    // The order matches the rows made in the constructor, and r == 2 below relies on the total
    // being last. The pointers refer into data and are used just during this call.
    const std::pair<QString, const ParticipantCounts*> rows[] = {
        {QStringLiteral("Мужчины"), &data.participants.men},
        {QStringLiteral("Женщины"), &data.participants.women},
        {QStringLiteral("ИТОГО"), &data.participants.total},
    };
    for (int r = 0; r < 3; ++r) {
        const ParticipantCounts& c = *rows[r].second;
        const bool total = r == 2;
        setReportCell(m_participants, r, 0, rows[r].first, false, total);
        // Has to keep the order of the column captions, from «Всего» to «Команд»: value i goes to
        // column i + 1, after the row's label.
        const int values[] = {c.total, c.ms, c.kms, c.first, c.mass, c.teams};
        for (int i = 0; i < 6; ++i)
            setReportCell(m_participants, r, i + 1, QString::number(values[i]), true, total);
    }

    QStringList territories;
    for (const TerritoryCount& t : data.territories)
        territories << QStringLiteral("%1 — %2").arg(t.territory).arg(t.count);
    // Reads like «Тула — 4; Орёл — 2».
    m_territories->setText(territories.isEmpty() ? QStringLiteral("Участников нет") : territories.join(u"; "));
}

void ChiefReportScreen::showResults(const ChiefReportData& data)
{
    // Label and table exclude each other: an empty result list shows the label and hides the
    // table.
    m_noResults->setVisible(data.results.empty());
    m_podiums->setVisible(!data.results.empty());
    m_podiums->setRowCount(static_cast<int>(data.results.size()));
    for (int r = 0; r < static_cast<int>(data.results.size()); ++r) {
        const CategoryPodium& podium = data.results[static_cast<std::size_t>(r)];
        setReportCell(m_podiums, r, 0, podium.category);
        // Has to follow setReportCell(), since item() is null for a cell that was not filled yet.
        m_podiums->item(r, 0)->setData(kSourceRole, podium.source);
        // The column number equals the place. Crews sharing a place are joined in one cell; a
        // place missing from the podium gets an empty text, which also replaces what an earlier
        // refresh left there.
        for (int place = 1; place <= 3; ++place) {
            QString text;
            for (const PodiumPlace& p : podium.places)
                if (p.place == place)
                    text = p.crews.join(u"; ");
            setReportCell(m_podiums, r, place, text);
            // Top alignment keeps the crews level with the category label when a row grows taller.
            m_podiums->item(r, place)->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
    }
}

void ChiefReportScreen::showJudges(const ChiefReportData& data)
{
    std::vector<QString> ids;
    for (const JudgeReportRow& j : data.judges)
        ids.push_back(j.id);
    // Grade boxes are rebuilt just when the judges or their order change. Otherwise a box keeps
    // its focus or open list through the refresh, and texts and grades are updated in place below.
    if (ids != m_judgeIds) {
        m_judges->clearContents();
        m_judges->setRowCount(static_cast<int>(ids.size()));
        m_judgeIds = ids;
        for (int r = 0; r < static_cast<int>(ids.size()); ++r) {
            auto* select = new QComboBox;
            select->setObjectName(QStringLiteral("gradeSelect"));
            // The slot finds its judge by this id and so does not depend on row numbers.
            select->setProperty("judgeId", ids[static_cast<std::size_t>(r)]);
            select->addItems(judgeGrades());
            select->setAccessibleName(QStringLiteral("Оценка"));
            // Comes from the user's choice alone: setCurrentIndex() below does not emit it, so
            // showing a stored grade does not write it back.
            connect(select, &QComboBox::activated, this, [this, select](int index) {
                try {
                    setJudgeGrade(m_file.db(), select->property("judgeId").toString(), select->itemText(index));
                } catch (...) {
                    m_ctx.error(
                        QStringLiteral("Не удалось сохранить оценку: %1").arg(errorText(std::current_exception())));
                }
            });
            // The wrapper gives the box its margins, which is why the box is looked up later with
            // findChild() and not taken as the cell widget itself.
            auto* cell = new QWidget;
            auto* layout = new QHBoxLayout(cell);
            layout->setContentsMargins(6, 4, 6, 4);
            layout->addWidget(select);
            m_judges->setCellWidget(r, 4, cell);
        }
    }
    for (int r = 0; r < static_cast<int>(data.judges.size()); ++r) {
        const JudgeReportRow& j = data.judges[static_cast<std::size_t>(r)];
        setReportCell(m_judges, r, 0, j.name);
        setReportCell(m_judges, r, 1, dashIfEmpty(j.category), true);
        setReportCell(m_judges, r, 2, dashIfEmpty(j.certificate));
        setReportCell(m_judges, r, 3, j.board ? QStringLiteral("ГСК · ") + j.position : j.position);
        auto* select = m_judges->cellWidget(r, 4)->findChild<QComboBox*>();
        // findText() gives -1 for a grade outside judgeGrades(), and the box then keeps its
        // current choice.
        const int index = select->findText(j.grade);
        if (index >= 0 && index != select->currentIndex())
            select->setCurrentIndex(index);
    }
}

// Needed after each change of content or width. Row heights are set first, so that
// fitReportTable() finds rows that already fit their text.
void ChiefReportScreen::fitTables()
{
    for (QTableWidget* table : {m_participants, m_podiums, m_judges}) {
        table->resizeRowsToContents();
        fitReportTable(table);
    }
}

void ChiefReportScreen::savePdf()
{
    // What is still being typed has to reach the file first, because the document is built from
    // the file and not from the widgets.
    commitFields();
    try {
        const Database& db = m_file.db();
        // Built anew instead of kept from the last refresh(), so the values committed just now are
        // included.
        const ChiefReportData data = buildChiefReport(db);
        const QString baseName = safeFileName(data.info.title + QStringLiteral(" — отчёт главного судьи"));
        const std::optional<QString> path = savePdfDocument(chiefReportDocument(data), baseName, m_ctx.host);
        // No path means there is nothing to announce, so neither the saved nor the error message
        // appears.
        if (!path)
            return;
        m_ctx.saved(QStringLiteral("Отчёт сохранён"), *path);
    } catch (...) {
        m_ctx.error(QStringLiteral("Не удалось сохранить PDF: %1").arg(errorText(std::current_exception())));
    }
}

} // namespace plyx::ui
