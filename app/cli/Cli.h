#pragma once

// The command-line tool over competition files: writes demo competitions,
// prints what the program computes from a file (its summary, the result rows
// of a discipline, the combined standing, the parallel-sprint bracket, the
// start list a generation would build, the clash warnings across categories,
// the line-ups, the entry check findings, the payload a publication would
// store) as JSON, and writes the file's printed documents (protocols, the
// chief judge's report, the judges' certificates), for scripts, checks and
// measurements. Each query calls the same functions as the screens.
//
// A competition file named on the command line is read as it is: it is opened
// read-only (only "demo" writes one), an older file is brought to the current
// format in memory and never written back, and a missing, damaged, foreign or
// newer file ends the command with the program's own error text. Documents go
// to the path given by --out, replaced only once written whole.
//
// The document commands that write PDF need a QGuiApplication (fonts); the
// rest run on a QCoreApplication, which starts several times faster.

#include <QStringList>

class QTextStream;

namespace plyx {

inline constexpr int kCliOk = 0;
inline constexpr int kCliFailed = 1;   // the file or the data refused the command
inline constexpr int kCliBadUsage = 2; // the command line itself is wrong

// Runs one command; `args` are the arguments without the program's name.
// JSON and confirmations go to `out`, messages of failures to `err`.
int runCli(const QStringList& args, QTextStream& out, QTextStream& err);

// Whether the command in `args` lays text out (a PDF) and so needs a
// QGuiApplication. A malformed line is answered without one.
bool cliNeedsGui(const QStringList& args);

} // namespace plyx
