/*
 * A socket pair joins the signal handler to the event loop: the handler writes to end 0 and a
 * notifier reads end 1. install() has to run before listen(), which does nothing without the pair.
 * A byte written between the two calls waits in the socket until the notifier sees it.
 */
#include "VQQuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void handle(int signalNumber)
{
    // Only async-signal-safe calls here.
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
}

void restoreDefaults()
{
    for (int signalNumber : kSignals)
        std::signal(signalNumber, SIG_DFL);
}

} // namespace

namespace VQQuitSignals {

void install()
{
    // A repeated call returns here, and if no pair can be made the signals keep their previous
    // handling.
    if (pipeEnds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = handle;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls that can be restarted resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

void listen()
{
    if (pipeEnds[1] < 0 || !QCoreApplication::instance())
        return;
    auto* notifier =
        new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(pipeEnds[1], &byte, 1);
        notifier->setEnabled(false);
        // Should the orderly way hang, the next signal is not caught any more.
        restoreDefaults();
        QCoreApplication::quit();
    });
}

} // namespace VQQuitSignals
