// brenn-engine: reads one archive pass for the application, which starts it per run with
// a socket as descriptor 3. An archive that crashes or wedges libarchive takes only this
// process with it.
#include "VQEngineHelperServer.h"

#include "VQArchiveKit/engine/VQEngineHelperRun.h"

#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <malloc.h>
#include <new>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Under the memory limit an allocation fails; the application tells that apart from
    // a crash by this status.
    std::set_new_handler([] { ::_exit(VQEngineHelperRun::kExitOutOfMemory); });
    // A pass runs on this thread. By default the C library shrinks this thread's heap
    // whenever 128 KB at its top are free, and gives blocks above a size it adjusts as
    // it goes a mapping of their own: an extraction, which frees its blocks as it goes,
    // faulted the same memory in again and again (about 1 ms of a 30 MB zip's 55). Free
    // memory now stays for the pass; it goes back when the helper waits for its next
    // pass (VQEngineHelperServer::serve) and when it ends.
    ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 16 << 20);
    // libarchive converts names with the C library's character type.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C.utf8");
    // A stop request is a frame; a terminate from the application ends the pass at once.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1 || ::fcntl(3, F_GETFD) < 0) {
        static const char usage[] = "brenn-engine is started by BrennApp.\n";
        [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, usage, sizeof usage - 1);
        return 2;
    }
    Q_UNUSED(argv);
    VQEngineHelperServer server(3);
    return server.serve();
}
