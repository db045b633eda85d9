/*
 * Builds an XLSX file through libxlsxwriter in a temporary folder and hands back its bytes. Cells,
 * merges, row heights and print settings go to the library as they are called, while column widths
 * and document properties wait in memory until bytes() applies them. Styles pass through
 * Workbook::format, which keeps one library format per distinct style. bytes() closes the book and
 * leaves d->book null, so ensureOpen turns later calls that need the library into an Error instead
 * of a use of freed memory.
 */
#include "documents/spreadsheet/XlsxWriter.h"

#include "host/Error.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cmath>
#include <tuple>

namespace plyx::xlsx {

using namespace Qt::StringLiterals;

namespace {

lxw_worksheet* sheetOf(void* p)
{
    return static_cast<lxw_worksheet*>(p);
}

lxw_row_t rowIndex(int row)
{
    return static_cast<lxw_row_t>(row);
}

lxw_col_t columnIndex(int column)
{
    return static_cast<lxw_col_t>(column);
}

// The library reads 0 as "no colour" and has its own value for black.
lxw_color_t colorOf(const QColor& color)
{
    // rgb() carries an opaque alpha byte, which the mask drops: red 0xffff0000 becomes 0xff0000,
    // and black 0xff000000 becomes 0, the case replaced below.
    const lxw_color_t rgb = color.rgb() & 0xffffff;
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

qint64 colorKey(const QColor& color)
{
    // Real colours lie in 0 to 0xffffff, so -1 keeps "not set" apart from black, whose key is 0.
    return color.isValid() ? qint64(color.rgb() & 0xffffff) : -1;
}

using FormatKey = std::tuple<QString, double, bool, qint64, int, bool, bool, bool, qint64>;

FormatKey keyOf(const CellStyle& s)
{
    // Every field of CellStyle must take part: with one left out, two styles differing only there
    // would share whichever format was created first.
    return {s.font, s.size, s.bold, colorKey(s.color), static_cast<int>(s.align), s.verticalCenter, s.wrap, s.border,
            colorKey(s.fill)};
}

[[noreturn]] void fail(const QString& what, lxw_error error)
{
    throw Error(u"%1: %2"_s.arg(what, QString::fromUtf8(lxw_strerror(error))));
}

} // namespace

double columnPoints(double width)
{
    if (width <= 0)
        return 0;
    // Both branches meet at width 1 with 12 pixels. Width 10 gives 75 pixels, or 56.25 points;
    // width 0.5 gives 6 pixels, or 4.5 points.
    const double pixels = width < 1 ? std::round(width * 12) : std::round(width * 7) + 5;
    return pixels * 0.75;
}

// The destructor body runs before the members go, so an open book is freed while its folder still
// exists; dir, declared first, is removed last.
struct Workbook::Private {
    QTemporaryDir dir;
    QString path;
    lxw_workbook* book = nullptr;
    // Held by pointer so that the references addSheet returns stay valid when the vector grows.
    std::vector<std::unique_ptr<Sheet>> sheets;
    // The formats belong to the book and die with it; format() calls ensureOpen before handing one
    // out.
    std::map<FormatKey, lxw_format*> formats;
    QByteArray creator;
    std::optional<QDateTime> created;

    ~Private()
    {
        if (book)
            lxw_workbook_free(book);
    }
};

// ---- Sheet ---------------------------------------------------------------------------------

Sheet::Sheet(Workbook& book, void* worksheet)
    : m_book(book)
    , m_worksheet(worksheet)
{
}

double Sheet::columnWidth(int column) const
{
    const auto it = m_widths.find(column);
    return it == m_widths.end() ? 0 : it->second;
}

void Sheet::setColumnWidth(int column, double width)
{
    // Only recorded here, so the last width set for a column wins; bytes() passes it on.
    m_widths[column] = width;
}

double Sheet::rowHeight(int row) const
{
    const auto it = m_heights.find(row);
    return it == m_heights.end() ? kDefaultRowHeight : it->second;
}

void Sheet::setRowHeight(int row, double points)
{
    m_book.ensureOpen();
    m_heights[row] = points;
    if (const lxw_error error = worksheet_set_row(sheetOf(m_worksheet), rowIndex(row), points, nullptr))
        fail(u"Не удалось задать высоту строки"_s, error);
}

void Sheet::write(int row, int column, const CellValue& value, const CellStyle& style)
{
    // format() also checks that the book is open, so it must run before the worksheet pointer is
    // used.
    lxw_format* format = static_cast<lxw_format*>(m_book.format(style));
    lxw_worksheet* ws = sheetOf(m_worksheet);
    lxw_error error = LXW_NO_ERROR;
    if (const double* number = std::get_if<double>(&value)) {
        error = worksheet_write_number(ws, rowIndex(row), columnIndex(column), *number, format);
    } else if (const QString* text = std::get_if<QString>(&value); text && !text->isEmpty()) {
        error = worksheet_write_string(ws, rowIndex(row), columnIndex(column), text->toUtf8().constData(), format);
    } else {
        // Reached for no value and for an empty text. The blank cell still carries the format, so
        // borders and fills show.
        error = worksheet_write_blank(ws, rowIndex(row), columnIndex(column), format);
    }
    if (error)
        fail(u"Не удалось записать ячейку"_s, error);
}

void Sheet::merge(int firstRow, int firstColumn, int lastRow, int lastColumn, const CellValue& value,
                  const CellStyle& style)
{
    // The library refuses to merge a single cell, so it is written plainly.
    if (firstRow == lastRow && firstColumn == lastColumn) {
        write(firstRow, firstColumn, value, style);
        return;
    }
    lxw_format* format = static_cast<lxw_format*>(m_book.format(style));
    const QString* text = std::get_if<QString>(&value);
    const QByteArray utf8 = text ? text->toUtf8() : QByteArray();
    if (const lxw_error error =
            worksheet_merge_range(sheetOf(m_worksheet), rowIndex(firstRow), columnIndex(firstColumn), rowIndex(lastRow),
                                  columnIndex(lastColumn), utf8.constData(), format))
        fail(u"Не удалось объединить ячейки"_s, error);
    // The merge writes texts only; a number replaces its first cell.
    if (std::holds_alternative<double>(value))
        write(firstRow, firstColumn, value, style);
}

void Sheet::setProtocolPage()
{
    m_book.ensureOpen();
    lxw_worksheet* ws = sheetOf(m_worksheet);
    worksheet_set_paper(ws, 9); // A4
    worksheet_set_landscape(ws);
    worksheet_fit_to_pages(ws, 1, 0);
    // The order is left, right, top, bottom, in inches. kProtocolPrintWidth and
    // kProtocolPrintHeight are computed from the same margins and paper, so change them together.
    worksheet_set_margins(ws, 0.3, 0.3, 0.4, 0.4);
    // Set directly: the header and footer functions would add empty texts.
    ws->margin_header = 0.2;
    ws->margin_footer = 0.2;
    worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
}

void Sheet::setPrintTitleRows(int firstRow, int lastRow)
{
    m_book.ensureOpen();
    if (const lxw_error error = worksheet_repeat_rows(sheetOf(m_worksheet), rowIndex(firstRow), rowIndex(lastRow)))
        fail(u"Не удалось задать сквозные строки"_s, error);
}

void Sheet::setPageBreaks(const std::vector<int>& rows)
{
    m_book.ensureOpen();
    // The library takes a list ended by 0, which is why row 0 cannot break.
    std::vector<lxw_row_t> breaks;
    // For example, {0, 12, 40} reaches the library as {12, 40, 0}: the leading 0 would have ended
    // the list at once.
    for (const int row : rows)
        if (row > 0 && breaks.size() < LXW_BREAKS_MAX)
            breaks.push_back(rowIndex(row));
    if (breaks.empty())
        return;
    breaks.push_back(0);
    if (const lxw_error error = worksheet_set_h_pagebreaks(sheetOf(m_worksheet), breaks.data()))
        fail(u"Не удалось задать разрывы страниц"_s, error);
}

// ---- Workbook ------------------------------------------------------------------------------

Workbook::Workbook()
    : d(std::make_unique<Private>())
{
    if (!d->dir.isValid())
        throw Error(u"Не удалось создать временную папку: "_s + d->dir.errorString());
    d->path = d->dir.filePath(u"book.xlsx"_s);
    const QByteArray path = d->path.toUtf8();
    const QByteArray tmp = d->dir.path().toUtf8();
    lxw_workbook_options options{};
    // The library's own temporary files go to the same folder and vanish with it. The cast only
    // satisfies the option's non-const type.
    options.tmpdir = const_cast<char*>(tmp.constData());
    d->book = workbook_new_opt(path.constData(), &options);
    if (!d->book)
        throw Error(u"Не удалось создать книгу Excel"_s);
}

// Defined here because the unique_ptr needs the complete Private to delete it.
Workbook::~Workbook() = default;

void Workbook::ensureOpen() const
{
    if (!d->book)
        throw Error(u"Книга Excel уже записана"_s);
}

void Workbook::setCreator(const QString& creator)
{
    d->creator = creator.toUtf8();
}

void Workbook::setCreated(const QDateTime& created)
{
    d->created = created;
}

Sheet& Workbook::addSheet(const QString& name)
{
    ensureOpen();
    const QByteArray utf8 = name.toUtf8();
    // The library returns null for a name that is invalid, too long or already used in this book.
    lxw_worksheet* ws = workbook_add_worksheet(d->book, utf8.constData());
    if (!ws)
        throw Error(u"Недопустимое имя листа: «%1»"_s.arg(name));
    // The constructor is private and open to Workbook as a friend, which make_unique is not.
    d->sheets.push_back(std::unique_ptr<Sheet>(new Sheet(*this, ws)));
    return *d->sheets.back();
}

void* Workbook::format(const CellStyle& style)
{
    ensureOpen();
    const FormatKey key = keyOf(style);
    if (const auto it = d->formats.find(key); it != d->formats.end())
        return it->second;
    lxw_format* f = workbook_add_format(d->book);
    const QByteArray font = style.font.toUtf8();
    format_set_font_name(f, font.constData());
    format_set_font_size(f, style.size);
    if (style.bold)
        format_set_bold(f);
    if (style.color.isValid())
        format_set_font_color(f, colorOf(style.color));
    switch (style.align) {
    case HAlign::Left:
        format_set_align(f, LXW_ALIGN_LEFT);
        break;
    case HAlign::Center:
        format_set_align(f, LXW_ALIGN_CENTER);
        break;
    case HAlign::Right:
        format_set_align(f, LXW_ALIGN_RIGHT);
        break;
    }
    // The library stores vertical alignment separately, so this call adds to the horizontal one
    // above.
    if (style.verticalCenter)
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    if (style.wrap)
        format_set_text_wrap(f);
    if (style.border) {
        format_set_border(f, LXW_BORDER_THIN);
        format_set_border_color(f, LXW_COLOR_BLACK);
    }
    if (style.fill.isValid()) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, colorOf(style.fill));
    }
    d->formats.emplace(key, f);
    return f;
}

// An error before the close leaves the book for ~Private to free; once the close has begun, the
// book is gone even if writing fails.
QByteArray Workbook::bytes()
{
    ensureOpen();
    for (const std::unique_ptr<Sheet>& sheet : d->sheets)
        for (const auto& [column, width] : sheet->m_widths)
            worksheet_set_column(sheetOf(sheet->m_worksheet), columnIndex(column), columnIndex(column), width, nullptr);

    lxw_doc_properties properties{};
    properties.author = d->creator.isEmpty() ? nullptr : d->creator.data();
    properties.created = static_cast<time_t>(
        (d->created ? *d->created : QDateTime::currentDateTimeUtc()).toSecsSinceEpoch());
    if (const lxw_error error = workbook_set_properties(d->book, &properties))
        fail(u"Не удалось записать свойства книги Excel"_s, error);

    // Closing frees the workbook whatever the outcome.
    lxw_workbook* book = std::exchange(d->book, nullptr);
    if (const lxw_error error = workbook_close(book))
        fail(u"Не удалось записать книгу Excel"_s, error);

    // The library writes the file during the close, so it can be read only from here on.
    QFile file(d->path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"Не удалось прочитать записанную книгу Excel: "_s + file.errorString());
    return file.readAll();
}

} // namespace plyx::xlsx
