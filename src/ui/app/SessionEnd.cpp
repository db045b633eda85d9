#include "ui/app/SessionEnd.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <iterator>
#endif

namespace plyx::ui {

#ifdef Q_OS_UNIX
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// Shared with the handler, hence plain globals.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(kSignals)];

extern "C" void onSessionSignal(int)
{
    // Only async-signal-safe calls here; a full pipe means a wake-up is
    // already pending, so a failed write loses nothing.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

bool makePipe()
{
    if (::pipe(g_pipe) != 0)
        return false;
    for (int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

void closePipe()
{
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace
#endif

SessionEnd::SessionEnd(MainWindow* window, QuitHook quit, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_quit(quit ? std::move(quit) : QuitHook([] { QCoreApplication::quit(); }))
{
#ifdef Q_OS_UNIX
    if (g_pipe[0] < 0 && makePipe()) {
        struct sigaction action = {};
        action.sa_handler = onSessionSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &action, &g_previous[i]);
        m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &SessionEnd::readSignal);
    }
#endif
#ifndef QT_NO_SESSIONMANAGER
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &SessionEnd::endSession);
#endif
}

SessionEnd::~SessionEnd()
{
#ifdef Q_OS_UNIX
    if (m_notifier) {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
        delete m_notifier;
        m_notifier = nullptr;
        closePipe();
    }
#endif
}

void SessionEnd::readSignal()
{
#ifdef Q_OS_UNIX
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
#endif
    endSession();
}

void SessionEnd::endSession()
{
    if (m_ended)
        return;
    m_ended = true;
    // The window's own close path writes the files and gives the lock back.
    // Should something refuse the close, the same saving still runs, and the
    // session is not held up: quit regardless.
    if (m_window && !m_window->close())
        m_window->root()->prepareWindowClose();
    m_quit();
}

} // namespace plyx::ui
