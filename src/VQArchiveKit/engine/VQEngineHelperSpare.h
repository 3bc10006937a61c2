// A helper program started ahead of the run that will use it. Starting "brenn-engine"
// costs several milliseconds (the program and its libraries are loaded anew each time);
// with one already waiting, a run pays none of that. Programs that read archives turn it
// on once at start; from then on one helper waits, and each run that takes it has the
// next one started in the background.
#pragma once

#include "VQEngineHelperRun.h"

#include <QByteArrayList>
#include <QString>

#include <memory>

class VQEngineHelperSpare
{
public:
    /// From now on a helper waits for the next run of this program.
    static void enable();
    /// The waiting helper when it was started with this program, this memory limit and
    /// this environment (it reads them only at its start), else null; a helper that does
    /// not fit is ended and one that does is started in its place.
    static std::shared_ptr<VQEngineHelperSession> take(const QString& program, quint64 memory,
                                                       const QByteArrayList& environment);
    /// Ends the waiting helper and starts no other (the application is going).
    static void shutdown();
    /// The process id of the helper that waits, or -1 (for tests).
    static pid_t waitingPid();
    /// The environment a helper started now inherits.
    static QByteArrayList currentEnvironment();
};
