// The library's two dispatch functions, which decide on which thread an extraction
// runs, and the library's own global queue. "Main thread" is the thread of the Qt
// application object's event loop.
#pragma once

#include "VQArchiveKitExport.h"

#include <functional>

class QThreadPool;

using VQDispatchBlock = std::function<void()>;

/// On the main thread runs the block at once; elsewhere queues it on the main thread.
VQARCHIVEKIT_EXPORT void safe_dispatch_async_main(VQDispatchBlock block);

/// On the main thread queues the block on the library's global queue; elsewhere runs
/// it at once on the calling thread.
VQARCHIVEKIT_EXPORT void safe_dispatch_async_global(VQDispatchBlock block);

namespace VQArchiveKit {

/// True on the thread of the application object. Without an application object no
/// thread is the main thread.
VQARCHIVEKIT_EXPORT bool isMainThread();

/// The library's global concurrent queue. It is kept apart from the application's
/// pools and has room for many threads, since runs may block there on a prompt. The end
/// of the application object stops its runs (see isClosingDown), answers their questions
/// as cancels and waits for them, so that no run outlives the application.
VQARCHIVEKIT_EXPORT QThreadPool* globalQueue();

/// Queues a block on the global queue whatever the calling thread.
VQARCHIVEKIT_EXPORT void dispatchGlobal(VQDispatchBlock block);

/// True while the application object is going away: every run stops at its next stop
/// query. Any thread.
VQARCHIVEKIT_EXPORT bool isClosingDown();

} // namespace VQArchiveKit
