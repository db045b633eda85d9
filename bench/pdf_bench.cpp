/*
 * Builds synthetic documents in memory and times the PDF code on them. A protocol table of sixty
 * rows is measured twice, once rendered to PDF bytes and once only laid out, and a table cell
 * holding one very long word is laid out at three lengths. Each document is built before its timed
 * loop and is const there, so the iterations differ in nothing but timing noise. main creates the
 * Qt application before the benchmarks run, because they measure text with Qt fonts.
 */
#include "documents/pdf/PdfRenderer.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

using namespace plyx::pdf;

namespace {

// A result protocol: A4 landscape, a title, a 12-column table with a
// two-row header (spans, fills), a watermark and page numbers.
Document protocolDocument(int rows)
{
    Document doc;
    doc.page = PageSetup{PageSize::A4, Orientation::Landscape, Margins{24, 24, 24, 24}};
    doc.fontSize = 8;
    doc.watermark = Watermark{QStringLiteral("ЧЕРНОВИК"), TextStyle{.bold = true, .color = QColor(0xc6, 0x28, 0x28)}};
    doc.footer.blocks.push_back(Paragraph::text(QStringLiteral("Страница {page} из {pages}"), {}, HAlign::Right));
    doc.blocks.push_back(Paragraph::text(QStringLiteral("Протокол результатов"), TextStyle{.size = 14, .bold = true},
                                         HAlign::Center));

    // Header cell helper. Its `rows` parameter is a row span and hides the outer `rows`, the
    // number of body rows.
    auto head = [](const QString& text, int columns = 1, int rows = 1) {
        TableCell cell = TableCell::text(text, TextStyle{.bold = true}, HAlign::Center);
        cell.columnSpan = columns;
        cell.rowSpan = rows;
        cell.fill = QColor(0xee, 0xee, 0xee);
        return cell;
    };
    Table table;
    // The eleven fixed widths add up to 508 pt. A4 landscape is about 842 pt wide, less 48 pt of
    // margins, so some 286 pt are left for the star column with the crew names.
    table.columns = {ColumnWidth::fixed(28), ColumnWidth::fixed(108), ColumnWidth::fixed(30), ColumnWidth::star(),
                     ColumnWidth::fixed(60), ColumnWidth::fixed(42), ColumnWidth::fixed(42), ColumnWidth::fixed(46),
                     ColumnWidth::fixed(28), ColumnWidth::fixed(28), ColumnWidth::fixed(56), ColumnWidth::fixed(40)};
    table.headerRows = 2;
    // The spans must cover all twelve columns: five cells of one column each, then 3 and 4.
    table.rows.push_back({{head(QStringLiteral("№ п/п"), 1, 2), head(QStringLiteral("Команда"), 1, 2),
                           head(QStringLiteral("Номер"), 1, 2), head(QStringLiteral("Состав"), 1, 2),
                           head(QStringLiteral("Субъект РФ"), 1, 2), head(QStringLiteral("Попытка"), 3),
                           head(QStringLiteral("Итог"), 4)}});
    // Seven cells only: the first five columns are already taken by the cells above that span two
    // rows.
    table.rows.push_back({{head(QStringLiteral("Время")), head(QStringLiteral("Штраф")), head(QStringLiteral("Результат")),
                           head(QStringLiteral("Место")), head(QStringLiteral("Очки")), head(QStringLiteral("Разряд")),
                           head(QStringLiteral("Прим."))}});
    for (int i = 0; i < rows; ++i) {
        TableRow row;
        auto centred = [](const QString& text) { return TableCell::text(text, {}, HAlign::Center); };
        // Twelve cells in the order of the columns. The times agree with each other (01:23,45 +
        // 00:05,00 = 01:28,45), and the points stop at 0 from the row with i = 100 on.
        row.cells = {centred(QString::number(i + 1)),
                     TableCell::text(QStringLiteral("Рафтинг-клуб «Щучья заводь», г. Петрозаводск")),
                     centred(QString::number(100 + i)),
                     TableCell::text(QStringLiteral("Иванов Пётр, Смирнова Алёна, Фёдоров Артём, Ёлкина Наталья")),
                     TableCell::text(QStringLiteral("Республика Карелия")),
                     centred(QStringLiteral("01:23,45")),
                     centred(QStringLiteral("00:05,00")),
                     centred(QStringLiteral("01:28,45")),
                     centred(QString::number(i + 1)),
                     centred(QString::number(std::max(0, 100 - i))),
                     centred(i < 3 ? QStringLiteral("КМС") : QString()),
                     centred(QString())};
        // Every other row gets a fill in cells 5 to 7, the three columns under the «Попытка»
        // heading, so the renderer has body fills to draw as well.
        if (i % 2 == 0)
            for (int c = 5; c < 8; ++c)
                row.cells[static_cast<std::size_t>(c)].fill = QColor(0xe3, 0xef, 0xe6);
        table.rows.push_back(std::move(row));
    }
    doc.blocks.push_back(table);
    return doc;
}

void BM_RenderProtocol60Rows(benchmark::State& state)
{
    const Document doc = protocolDocument(60);
    for (auto _ : state) {
        RenderedPdf pdf = renderPdf(doc);
        // Uses the result, so that the compiler cannot drop the work as unused.
        benchmark::DoNotOptimize(pdf.bytes.data());
    }
}
BENCHMARK(BM_RenderProtocol60Rows)->Unit(benchmark::kMillisecond);

void BM_LayoutProtocol60Rows(benchmark::State& state)
{
    const Document doc = protocolDocument(60);
    for (auto _ : state) {
        LayoutResult layout = layoutDocument(doc);
        benchmark::DoNotOptimize(layout.pages.data());
    }
}
BENCHMARK(BM_LayoutProtocol60Rows)->Unit(benchmark::kMillisecond);

// A hostile cell: one word of `letters` letters with no place to break in a
// 40 mm column, so it is cut into some hundreds of lines.
Document longWordDocument(int letters)
{
    // 33 letters, repeated from the start: letter 33 of the word is «а» again.
    const QString alphabet = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    QString word;
    word.reserve(letters);
    for (int i = 0; i < letters; ++i)
        word += alphabet[i % alphabet.size()];
    Table table;
    // Millimetres to points, at 25.4 mm and 72 pt to the inch: 40 mm is about 113.4 pt.
    table.columns = {ColumnWidth::fixed(40 * 72 / 25.4)};
    // Ordinary words stand on both sides, so the layout has to go from normal breaking to cutting
    // inside a word and back.
    table.rows.push_back({{TableCell::text(QStringLiteral("Команда ") + word + QStringLiteral(" г. Петрозаводск"))}});
    Document doc;
    doc.fontSize = 8;
    doc.blocks.push_back(table);
    return doc;
}

void BM_LayoutLongWordIn40mmColumn(benchmark::State& state)
{
    const Document doc = longWordDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        LayoutResult layout = layoutDocument(doc);
        benchmark::DoNotOptimize(layout.pages.data());
    }
    // Counts letters, so the report shows letters per second. A rate that stays about level from
    // 1,000 to 65,280 letters means the cost grows linearly; a falling rate means it grows faster
    // than the text.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayoutLongWordIn40mmColumn)->Arg(1000)->Arg(16000)->Arg(65280)->Unit(benchmark::kMillisecond);

} // namespace

// The fonts need a GUI application; offscreen keeps the benchmark headless.
int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when constructed. A
    // value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize() removes the flags it knows from argv; anything left over is an error and ends
    // the run with code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
