#pragma once

#include "tests/support/XvfbServer.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace vanto::bench {

// Starts the benchmark's own X server (and window manager when asked) and points Qt at it, before
// the application object exists. Says why not on stderr.
inline bool startBenchmarkDisplay(test::XvfbServer &display, bool withWindowManager = false)
{
    QString error;
    if (!display.start(&error) || (withWindowManager && !display.startWindowManager(&error))) {
        std::fprintf(stderr, "cannot start the benchmark's display: %s\n", qPrintable(error));
        return false;
    }
    qputenv("DISPLAY", display.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

} // namespace vanto::bench
