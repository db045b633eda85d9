#pragma once

// The commands of plyxora-cli that write the printed documents of a
// competition file: start and result protocols (PDF, result workbooks as
// XLSX), the chief judge's report (PDF) and the judges' certificates (DOCX).
//
// Each builds the whole document in memory and writes it to --out at once;
// a failure leaves --out as it was. The competition file is only read.
// PDF needs a QGuiApplication (the fonts) on the calling thread.

#include "cli/CliCommon.h"

class QTextStream;

namespace plyx::cli {

// Refuses, as UsageError, a combination of options no document answers:
// an unknown discipline or kind, a start protocol of the combined standing
// or as XLSX, both or neither of --category and --all, an --out naming the
// competition file.
int protocolCommand(const CommandLine& line, QTextStream& out);
// Warnings the report or the certificates carry go to `err`; they do not
// stop the command.
int reportCommand(const CommandLine& line, QTextStream& out, QTextStream& err);
int certificatesCommand(const CommandLine& line, QTextStream& out, QTextStream& err);

} // namespace plyx::cli
