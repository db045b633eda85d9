/*
 * Builds a card with four buttons and turns each click into one saved protocol file. The
 * constructor lists the buttons in a small table with two flags each, and a click passes those
 * flags to save(). There the categories are read from the open file, a confirmation may be asked,
 * one file name is worked out, and a PDF or workbook is built and handed over for saving.
 */
#include "ui/screens/discipline/ResultExportCard.h"

#include "core/publication.h"
#include "core/vocabulary.h"
#include "data/DatabaseFile.h"
#include "db/FileIdentity.h"
#include "documents/protocols/PrintSettings.h"
#include "documents/protocols/ProtocolFileName.h"
#include "documents/protocols/SavePdf.h"
#include "documents/protocols/StartProtocol.h"
#include "documents/results/ResultProtocol.h"
#include "documents/spreadsheet/ResultWorkbook.h"
#include "host/HostServices.h"
#include "ui/Theme.h"
#include "ui/app/AppContext.h"
#include "ui/controls/ConfirmAction.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace plyx::ui {

ResultExportCard::ResultExportCard(AppContext& ctx, CompetitionFile& file, const QString& discipline,
                                   CategoryId categoryId, QWidget* parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_file(file)
    , m_discipline(discipline)
    , m_categoryId(categoryId)
{
    makeCard(this, u"resultExportCard"_s);
    const bool combined = discipline == u"combined"_s;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 20);
    column->setSpacing(10);
    auto* text = new QLabel(combined ? u"Протоколы многоборья в PDF и Excel"_s : u"Протоколы результатов в PDF и Excel"_s,
                            this);
    text->setProperty("plyxRole", u"muted"_s);
    column->addWidget(text);

    // The two flags go to save() in this order: whole discipline, then Excel.
    struct Action {
        QString label;
        QString name;
        bool whole;
        bool excel;
    };
    const Action actions[] = {
        {combined ? u"Протокол многоборья"_s : u"Протокол результатов"_s, u"resultProtocolButton"_s, false, false},
        {combined ? u"Все зачёты"_s : u"Вся дисциплина: результаты"_s, u"disciplineResultProtocolButton"_s, true,
         false},
        {u"Сохранить в Excel"_s, u"resultExcelButton"_s, false, true},
        {combined ? u"Все зачёты в Excel"_s : u"Вся дисциплина в Excel"_s, u"disciplineResultExcelButton"_s, true,
         true},
    };
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (const Action& action : actions) {
        auto* b = new QPushButton(action.label, this);
        b->setObjectName(action.name);
        b->setCursor(Qt::PointingHandCursor);
        // The flags are captured by value: the table is local to the constructor and gone by the
        // time a button is clicked.
        connect(b, &QPushButton::clicked, this,
                [this, whole = action.whole, excel = action.excel] { save(whole, excel); });
        row->addWidget(b);
    }
    row->addStretch(1);
    column->addLayout(row);

    // For other disciplines m_printTables stays null, which save() has to test.
    if (discipline == u"parallel"_s) {
        m_printTables = new QCheckBox(u"Печатать таблицы посева и заездов"_s, this);
        m_printTables->setObjectName(u"printParallelTablesCheck"_s);
        // The stored setting is applied before the signal is connected, so opening the card does
        // not write it back.
        m_printTables->setChecked(printParallelTables());
        connect(m_printTables, &QCheckBox::toggled, this, [](bool on) { setPrintParallelTables(on); });
        column->addWidget(m_printTables);
    }
}

void ResultExportCard::save(bool wholeDiscipline, bool excel)
{
    const QString format = excel ? u"Excel"_s : u"PDF"_s;
    const Database& db = m_file.db();
    try {
        const bool combined = m_discipline == u"combined"_s;
        std::vector<Category> categories;
        // One pass serves both modes: the categories that have this discipline, or just the card's
        // own, found by id.
        for (const Category& c : listCategories(db))
            if (wholeDiscipline ? c.disciplines.contains(m_discipline) : c.id == m_categoryId)
                categories.push_back(c);
        // Ends quietly when nothing matches. The front() calls below rely on this check.
        if (categories.empty())
            return;
        std::vector<ProtocolStatus> statuses;
        std::vector<CategoryProtocolStatus> entries;
        for (const Category& c : categories) {
            statuses.push_back(resultStatus(db, m_discipline, c.id));
            entries.push_back({categoryLabel(c.key()), statuses.back()});
        }
        // A single category is saved without a question, whatever its status. A declined question
        // ends the save before any document is built.
        if (wholeDiscipline) {
            if (const std::optional<QString> question = unfinishedCategoriesQuestion(entries))
                if (!confirmAction(*m_ctx.host.dialogs, *question, u"Сохранить"_s))
                    return;
        }
        const QString categoryText = wholeDiscipline ? u"все зачёты"_s : categoryLabel(categories.front().key());
        // One file name has to stand for several categories, so their statuses are reduced to one.
        const ProtocolStatus status = leastAdvancedStatus(statuses);
        const QString baseName = protocolFileName(readCompetition(db).title, disciplineLabel(m_discipline),
                                                  categoryText, ProtocolKind::Result, protocolStatusId(status));
        PrintOptions options;
        options.tables = m_printTables && m_printTables->isChecked();

        std::optional<QString> path;
        // Excel comes first because one workbook function takes both a single category and many.
        // PDF needs three cases; a single category of the combined standing goes the same way as
        // any other single one.
        if (excel) {
            path = saveWorkbookFile(resultWorkbook(db, m_discipline, categories, options), baseName, m_ctx.host);
        } else if (!wholeDiscipline) {
            path = savePdfDocument(resultProtocolDocument(db, m_discipline, categories.front(), options), baseName,
                                   m_ctx.host);
        } else if (combined) {
            path = savePdfDocument(combinedAllDocument(db, categories), baseName, m_ctx.host);
        } else {
            path = savePdfDocument(disciplineDocument(db, m_discipline, categories, ProtocolKind::Result, options,
                                                      resultProtocolSource(db, m_discipline, categories, options)),
                                   baseName, m_ctx.host);
        }
        if (!path)
            return;
        m_ctx.saved(u"Протокол сохранён"_s, *path);
    } catch (...) {
        // Everything is caught here, as an exception must not travel out of a Qt slot into the
        // event loop. errorText() is called while the handler still holds the exception.
        m_ctx.error(u"Не удалось сохранить %1: %2"_s.arg(format, errorText(std::current_exception())));
    }
}

} // namespace plyx::ui
