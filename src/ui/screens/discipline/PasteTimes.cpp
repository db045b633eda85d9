/*
 * Turns pasted text into clock readings and shows a preview to be confirmed before the caller
 * writes. parsePastedTimes cuts the text into pieces and passes each to parsePastedTime, which
 * gives hundredths of a second or nothing. The dialog neither parses nor saves: openFor receives
 * finished lines with the number of values to write, and buildContent displays them. Confirming
 * closes the dialog first and then runs the caller's callback.
 */
#include "ui/screens/discipline/PasteTimes.h"

#include "ui/Theme.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace plyx::ui {

namespace {

// Hundredths from the digits after the comma: "5" is five tenths.
Cs fraction(const QString& digits)
{
    // The fraction is optional in the clock form, and a group that didn't take part is captured as
    // an empty string.
    if (digits.isEmpty())
        return 0;
    // Two digits are taken as they stand, so "05" gives 5 while "5" gives 50.
    return digits.size() == 1 ? digits.toInt() * 10 : digits.toInt();
}

} // namespace

// Tries the form with hours first, then the one without. The shorter form requires a fraction, so
// "12:34", which could mean hours and minutes or minutes and seconds, gives none.
OptCs parsePastedTime(const QString& text)
{
    static const QRegularExpression clock(u"^(\\d{1,2}):(\\d{2}):(\\d{2})(?:[.,](\\d{1,2}))?$"_s);
    static const QRegularExpression course(u"^(\\d{1,2}):(\\d{2})[.,](\\d{1,2})$"_s);
    const QString trimmed = text.trimmed();
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    Cs hundredths = 0;
    if (const QRegularExpressionMatch m = clock.match(trimmed); m.hasMatch()) {
        hours = m.captured(1).toInt();
        minutes = m.captured(2).toInt();
        seconds = m.captured(3).toInt();
        hundredths = fraction(m.captured(4));
    } else if (const QRegularExpressionMatch c = course.match(trimmed); c.hasMatch()) {
        minutes = c.captured(1).toInt();
        seconds = c.captured(2).toInt();
        hundredths = fraction(c.captured(3));
    } else {
        return std::nullopt;
    }
    // The patterns limit only the number of digits, so ranges are checked here: "24:00:00" and
    // "10:60:00" are refused, and the largest reading is 23:59:59,99, or 8639999.
    if (hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    // For example, "10:15:30,5" gives 3600000 + 90000 + 3000 + 50 = 3693050, and "02:05.3" gives
    // 12000 + 500 + 30 = 12530.
    return Cs(hours) * 360000 + Cs(minutes) * 6000 + Cs(seconds) * 100 + hundredths;
}

std::vector<PastedTime> parsePastedTimes(const QString& text)
{
    // The pair \r\n stands first so that it counts as one break; matched singly, it would put an
    // empty piece after every line.
    static const QRegularExpression separators(u"\r\n|[\r\n\t]"_s);
    QStringList pieces = text.split(separators);
    // Text that is wholly blank ends up as an empty list here.
    while (!pieces.isEmpty() && pieces.back().trimmed().isEmpty())
        pieces.removeLast();
    std::vector<PastedTime> out;
    out.reserve(static_cast<std::size_t>(pieces.size()));
    for (const QString& piece : pieces) {
        const QString trimmed = piece.trimmed();
        // A piece that isn't a time still gets an entry, so positions in the result match
        // positions in the paste. "10:00:00\n\n10:01:00\n" gives three entries, the middle one
        // without a time.
        out.push_back({trimmed, parsePastedTime(trimmed)});
    }
    return out;
}

PastePreviewDialog::PastePreviewDialog(QWidget* parent)
    : ModalDialog(parent)
{
    setObjectName(u"pastePreviewDialog"_s);
    // Closing this way never calls onConfirm, so nothing is written.
    setOnClose([this] { setOpen(false); });
    setContentFactory([this] { return buildContent(); });
}

void PastePreviewDialog::openFor(const QString& column, std::vector<Line> lines, int writes,
                                 std::function<void()> onConfirm)
{
    setOpen(false);
    m_column = column;
    m_lines = std::move(lines);
    m_writes = writes;
    m_onConfirm = std::move(onConfirm);
    setTitle(u"Вставка в столбец «%1»"_s.arg(column));
    setOpen(true);
}

ModalDialog::Content PastePreviewDialog::buildContent()
{
    const ThemePalette& palette = currentPalette();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    int skipped = 0;
    for (const Line& line : m_lines)
        skipped += line.skipped ? 1 : 0;
    // The number comes from the caller and isn't counted from the lines; only the skipped ones are
    // counted here.
    QString summary = m_writes > 0 ? u"Будет записано значений: %1."_s.arg(m_writes)
                                   : u"Записывать нечего: все значения совпадают с уже сохранёнными."_s;
    if (skipped > 0)
        summary += u" Пропущено строк: %1 — они отмечены красным, их экипажи остаются как были."_s.arg(skipped);
    auto* summaryLabel = new QLabel(summary, body);
    summaryLabel->setObjectName(u"pastePreviewSummary"_s);
    summaryLabel->setWordWrap(true);
    column->addWidget(summaryLabel);

    auto* table = new QTableWidget(static_cast<int>(m_lines.size()), 3, body);
    table->setObjectName(u"pastePreviewTable"_s);
    table->setHorizontalHeaderLabels({u"Экипаж"_s, u"Было"_s, u"Станет"_s});
    table->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    // Without wrapping the rows keep the default height, which the table height below is computed
    // from.
    table->setWordWrap(false);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->resizeSection(1, 130);
    header->resizeSection(2, 250);
    for (int row = 0; row < table->rowCount(); ++row) {
        const Line& line = m_lines[static_cast<std::size_t>(row)];
        const QStringList cells = {line.crew.isEmpty() ? u"—"_s : line.crew, line.before, line.after};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setData(Qt::UserRole, line.skipped);
            if (c > 0)
                item->setTextAlignment(Qt::AlignCenter);
            // A skipped line shows its reason in the danger colour and the rest muted. Otherwise
            // only a new value that differs from the old one is bold, and an unchanged one stays
            // plain.
            if (line.skipped)
                item->setForeground(c == 2 ? palette.danger : palette.muted);
            else if (c == 2 && line.after != line.before)
                item->setFont([&] {
                    QFont bold = table->font();
                    bold.setBold(true);
                    return bold;
                }());
            // This column has a fixed width, so a long reason may be cut off; the tooltip carries
            // it in full.
            if (c == 2)
                item->setToolTip(cells[c]);
            table->setItem(row, c, item);
        }
    }
    // Up to a dozen rows at once; longer pastes scroll inside the table.
    const int rowHeight = table->verticalHeader()->defaultSectionSize();
    // An empty table still gets the height of one row: 0 rows count as 1, 5 as 5 and 40 as 12.
    const int shown = std::clamp(table->rowCount(), 1, 12);
    table->setFixedHeight(header->sizeHint().height() + shown * rowHeight + 2 * table->frameWidth() + 2);
    table->setMinimumWidth(560);
    column->addWidget(table);

    auto* cancel = new QPushButton(u"Отмена"_s);
    cancel->setObjectName(u"pasteCancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, [this] { setOpen(false); });
    auto* confirm = new QPushButton(u"Записать"_s);
    confirm->setObjectName(u"pasteConfirmButton"_s);
    confirm->setProperty("kind", u"primary"_s);
    // With nothing to write, the dialog can only be closed.
    confirm->setEnabled(m_writes > 0);
    connect(confirm, &QPushButton::clicked, this, [this] {
        // The local copy keeps the callback alive even if it calls openFor, which replaces
        // m_onConfirm.
        std::function<void()> onConfirm = m_onConfirm;
        setOpen(false);
        if (onConfirm)
            onConfirm();
    });
    return Content{body, {cancel, confirm}, confirm};
}

} // namespace plyx::ui
