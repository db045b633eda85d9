#pragma once

// A column of times pasted into the results table, as copied from a
// spreadsheet or a timing device's export, and the preview the secretary
// confirms before anything is written.
//
// Object names of the preview: "pastePreviewDialog", "pastePreviewSummary",
// "pastePreviewTable" (columns "Экипаж", "Было", "Станет"; the items of a
// skipped line hold true under Qt::UserRole), "pasteConfirmButton",
// "pasteCancelButton".

#include "core/times.h"
#include "ui/controls/ModalDialog.h"

#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace plyx::ui {

// One pasted piece: its text as pasted (trimmed) and the clock reading it
// gives, none when it is not a time.
struct PastedTime {
    QString text;
    OptCs cs;

    bool operator==(const PastedTime&) const = default;
};

// Reads one pasted time: HH:MM:SS, HH:MM:SS,cc or HH:MM:SS.cc (hours 0–23),
// or MM:SS,cc / MM:SS.cc, a bare time on the course read as a reading after
// midnight. One digit after the comma is tenths. None for anything else.
OptCs parsePastedTime(const QString& text);

// Splits pasted text into pieces at line breaks and tabs, a cell of a
// spreadsheet each; empty pieces at the end (the line break a copy ends
// with) are dropped, empty ones inside are kept, as a blank cell skipped.
std::vector<PastedTime> parsePastedTimes(const QString& text);

class PastePreviewDialog : public ModalDialog {
    Q_OBJECT
public:
    struct Line {
        QString crew;    // crew label, or empty past the last row
        QString before;  // the shown value
        QString after;   // the new value, or why the line is skipped
        bool skipped = false;
    };

    explicit PastePreviewDialog(QWidget* parent = nullptr);

    // `column` is the column's title ("Старт", "Финиш"); `writes` the number
    // of values that change. Confirming closes the dialog and calls onConfirm.
    void openFor(const QString& column, std::vector<Line> lines, int writes, std::function<void()> onConfirm);

    const std::vector<Line>& lines() const { return m_lines; }

private:
    Content buildContent();

    QString m_column;
    std::vector<Line> m_lines;
    int m_writes = 0;
    std::function<void()> m_onConfirm;
};

} // namespace plyx::ui
