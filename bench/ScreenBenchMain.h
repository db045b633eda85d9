#pragma once

// main() of a benchmark of screens.

#include "ui/Theme.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <functional>

namespace plyx::bench {

// On the offscreen platform unless another is asked for, in the light theme.
// `before` runs once ahead of every measurement (e.g. writing the demo file),
// `after` once when they are done.
inline int runScreenBenchmarks(int argc, char** argv, const std::function<void()>& before = {},
                               const std::function<void()>& after = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::applyTheme(app, ui::Theme::Light);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (before)
        before();
    benchmark::RunSpecifiedBenchmarks();
    if (after)
        after();
    benchmark::Shutdown();
    return 0;
}

} // namespace plyx::bench
