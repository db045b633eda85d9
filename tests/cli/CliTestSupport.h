#pragma once

// Runs the command-line tool in-process and keeps what it printed.

#include "cli/Cli.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <nlohmann/json.hpp>

namespace plyx::clitest {

struct Outcome {
    int code = -1;
    QString out;
    QString err;

    nlohmann::ordered_json json() const { return nlohmann::ordered_json::parse(out.toStdString()); }
};

inline Outcome runTool(const QStringList& args)
{
    Outcome outcome;
    QTextStream out(&outcome.out);
    QTextStream err(&outcome.err);
    outcome.code = runCli(args, out, err);
    out.flush();
    err.flush();
    return outcome;
}

} // namespace plyx::clitest
