/*
 * Helpers behind the document values: they turn a page setup into a size in points, wrap plain
 * text as a paragraph or a table cell, join a paragraph's runs back into text, and read column
 * widths from strings. They keep no state between calls.
 */
#include "documents/pdf/Document.h"

#include <QPageSize>

namespace plyx::pdf {

namespace {

QPageSize::PageSizeId pageSizeId(PageSize size)
{
    switch (size) {
    case PageSize::A3:
        return QPageSize::A3;
    case PageSize::A4:
        return QPageSize::A4;
    case PageSize::A5:
        return QPageSize::A5;
    case PageSize::Letter:
        return QPageSize::Letter;
    }
    return QPageSize::A4;
}

} // namespace

QSizeF pageSizePoints(const PageSetup& page)
{
    // Whole points, as the PDF media box carries them (A4: 595 × 842).
    const QSize size = QPageSize::sizePoints(pageSizeId(page.size));
    // The smaller side becomes the width whichever way round the size arrives; landscape then
    // swaps the two, giving 842 × 595 for A4.
    const QSizeF portrait(qMin(size.width(), size.height()), qMax(size.width(), size.height()));
    return page.orientation == Orientation::Portrait ? portrait : portrait.transposed();
}

Paragraph Paragraph::text(QString text, TextStyle style, HAlign align)
{
    Paragraph p;
    p.runs.push_back(Run{std::move(text), {}});
    p.style = std::move(style);
    p.align = align;
    return p;
}

QString Paragraph::plainText() const
{
    QString text;
    for (const Run& run : runs)
        text += run.text;
    return text;
}

std::optional<ColumnWidth> ColumnWidth::parse(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.compare(u"auto", Qt::CaseInsensitive) == 0)
        return automatic();
    if (t.endsWith(u'*')) {
        const QStringView weight = t.chopped(1).trimmed();
        if (weight.isEmpty())
            return star();
        bool ok = false;
        const double w = weight.toDouble(&ok);
        // Written as !(w > 0) so that NaN is refused together with zero and negative weights. "2*"
        // arrives here as "2" and gives a star of weight 2.
        if (!ok || !(w > 0))
            return std::nullopt;
        return star(w);
    }
    QStringView number = t;
    if (number.endsWith(u"pt", Qt::CaseInsensitive))
        number = number.chopped(2).trimmed();
    bool ok = false;
    const double points = number.toDouble(&ok);
    if (!ok || points < 0)
        return std::nullopt;
    return fixed(points);
}

TableCell TableCell::text(QString text, TextStyle style, HAlign align)
{
    TableCell cell;
    cell.content.emplace_back(Paragraph::text(std::move(text), std::move(style), align));
    return cell;
}

} // namespace plyx::pdf
