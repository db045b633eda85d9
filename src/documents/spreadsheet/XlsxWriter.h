#pragma once

// A small XLSX writer over libxlsxwriter: sheets of styled cells, merged
// ranges, column widths, row heights and the print setup the result
// workbooks need. Rows and columns count from 0. Cell styles are shared
// formats, created once per distinct style. The library stays private to
// this file pair.
// Thread safety: one Workbook per thread.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace plyx::xlsx {

inline constexpr double kDefaultRowHeight = 15;

// The printable area of the page setProtocolPage gives, in points: A4
// landscape (297 × 210 mm) less the left and right, top and bottom margins.
inline constexpr double kProtocolPrintWidth = 297 / 25.4 * 72 - 2 * 0.3 * 72;
inline constexpr double kProtocolPrintHeight = 210 / 25.4 * 72 - 2 * 0.4 * 72;

// Printed points of a column `width` character units wide, as Excel lays it
// out with the workbook's default font (Calibri 11: 7 pixels a character
// and 5 pixels of padding at 96 pixels an inch). Readers that substitute a
// wider font print the columns wider.
double columnPoints(double width);

enum class HAlign { Left, Center, Right };

struct CellStyle {
    QString font = QStringLiteral("Arial");
    double size = 9;
    bool bold = false;
    QColor color;           // invalid: automatic
    HAlign align = HAlign::Left;
    bool verticalCenter = false;
    bool wrap = false;
    bool border = false;    // thin black on all four sides
    QColor fill;            // invalid: none; else a solid fill
};

// Nothing, a number or a text. An empty text is written as an empty cell.
using CellValue = std::variant<std::monostate, double, QString>;

class Workbook;

// One worksheet, owned by its Workbook.
class Sheet {
public:
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    // Character units; 0 when not set.
    double columnWidth(int column) const;
    void setColumnWidth(int column, double width);
    // Points; kDefaultRowHeight when not set.
    double rowHeight(int row) const;
    void setRowHeight(int row, double points);

    void write(int row, int column, const CellValue& value, const CellStyle& style);
    // Merges the range, styles every cell of it and puts the value in its
    // top-left cell. A single cell is written without a merge.
    void merge(int firstRow, int firstColumn, int lastRow, int lastColumn, const CellValue& value,
               const CellStyle& style);

    // A4 landscape, one page wide and any number tall, margins 0.3" left and
    // right, 0.4" top and bottom, 0.2" header and footer, grid lines hidden.
    void setProtocolPage();
    // Rows repeated at the top of every printed page.
    void setPrintTitleRows(int firstRow, int lastRow);
    // Rows that start a new printed page, ascending; row 0 never does, and
    // rows past the spreadsheet's limit of breaks are dropped.
    void setPageBreaks(const std::vector<int>& rows);

private:
    friend class Workbook;
    Sheet(Workbook& book, void* worksheet);

    Workbook& m_book;
    void* m_worksheet; // lxw_worksheet
    std::map<int, double> m_widths; // applied once, when the workbook is written
    std::map<int, double> m_heights;
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    void setCreator(const QString& creator);
    void setCreated(const QDateTime& created);

    // The name must be a valid and unused sheet name (see uniqueSheetName);
    // otherwise throws Error.
    Sheet& addSheet(const QString& name);

    // Writes the workbook and returns the file's bytes. Once only: the
    // workbook cannot be used afterwards. Throws Error when writing fails.
    QByteArray bytes();

private:
    friend class Sheet;
    void* format(const CellStyle& style); // lxw_format, shared per style
    void ensureOpen() const;

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plyx::xlsx
