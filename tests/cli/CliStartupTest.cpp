// Which command lines start the GUI application: only the ones that lay PDF
// text out. Starting it for the others costs more than the command itself;
// missing it for a PDF would fail the command.
#include "cli/Cli.h"

#include <gtest/gtest.h>

namespace {

using plyx::cliNeedsGui;

TEST(CliStartupTest, OnlyPdfCommandsNeedTheGuiApplication)
{
    const struct {
        QStringList args;
        bool gui;
    } cases[] = {
        {{}, false},
        {{QStringLiteral("--help")}, false},
        {{QStringLiteral("info"), QStringLiteral("a.plyx")}, false},
        {{QStringLiteral("certificates"), QStringLiteral("a.plyx"), QStringLiteral("--out"), QStringLiteral("c.docx")},
         false},
        {{QStringLiteral("report"), QStringLiteral("a.plyx"), QStringLiteral("--out"), QStringLiteral("r.pdf")}, true},
        {{QStringLiteral("protocol"), QStringLiteral("a.plyx"), QStringLiteral("--kind"), QStringLiteral("result"),
          QStringLiteral("--format"), QStringLiteral("xlsx")},
         false},
        {{QStringLiteral("protocol"), QStringLiteral("a.plyx"), QStringLiteral("--format"), QStringLiteral("pdf"),
          QStringLiteral("--kind"), QStringLiteral("start")},
         true},
        // A line that names no format is refused later; it must not crash on the way.
        {{QStringLiteral("protocol"), QStringLiteral("a.plyx")}, true},
        // "xlsx" as a file name is not a format.
        {{QStringLiteral("protocol"), QStringLiteral("xlsx"), QStringLiteral("--format"), QStringLiteral("pdf")},
         true},
        {{QStringLiteral("protocol"), QStringLiteral("a.plyx"), QStringLiteral("--format")}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cliNeedsGui(c.args), c.gui) << c.args.join(u' ').toStdString();
}

} // namespace
