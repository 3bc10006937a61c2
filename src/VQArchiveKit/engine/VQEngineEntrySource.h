// The headers and data of one extraction pass, as the pass takes them: straight from
// the reader on the pass's own thread, or read and decompressed ahead on a thread of
// their own, so that decompressing the next entries overlaps writing this one (for an
// archive of many small files the two take about as long). Reading ahead never asks
// for a password: it serves archives without encrypted entries, and the pass's thread
// alone answers the delegate, as before.
#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct archive_entry;
class VQEngineReader;

class VQEngineEntrySource
{
public:
    explicit VQEngineEntrySource(VQEngineReader& reader);
    /// Stops reading ahead and frees what was read and not taken.
    ~VQEngineEntrySource();
    VQEngineEntrySource(const VQEngineEntrySource&) = delete;
    VQEngineEntrySource& operator=(const VQEngineEntrySource&) = delete;

    /// From now on another thread reads; the reader must not be used directly any more.
    void readAhead();
    bool readsAhead() const { return m_ahead; }
    /// Stops reading ahead; after it the reader may be asked (for the volumes it read).
    void finish();

    /// VQEngineReader::nextHeader(). The entry is valid until the next call; the data of
    /// the entry before that the pass did not take is dropped.
    qint32 nextHeader(archive_entry** entry, bool* end, bool* fatal);
    /// archive_read_data_block() of the current entry; error receives the engine error
    /// number of a failure.
    int readDataBlock(const void** block, size_t* size, qint64* offset, qint32* error);
    /// A call failed with ARCHIVE_FATAL: the pass must end.
    bool isFatal() const;

private:
    struct Item
    {
        bool header = false;
        // Header
        qint32 headerError = 0;
        bool end = false;
        archive_entry* entry = nullptr; // a copy, owned
        // Data
        int result = 0;
        QByteArray data;
        qint64 offset = 0;
        qint32 dataError = 0;
        bool fatal = false;
    };

    void run();
    void produce();
    bool push(Item item);
    Item pop();
    /// The pass is done with it: freed by the reading thread.
    void retire(Item&& item);
    static void release(Item& item);

    VQEngineReader& m_reader;
    bool m_ahead = false;
    archive_entry* m_direct = nullptr; // the current entry, when not reading ahead
    archive_entry* m_entry = nullptr; // the current entry's copy, when reading ahead
    Item m_data; // the block handed out last
    bool m_fatal = false;
    bool m_inEntry = false; // the pass may still read data of the current entry

    std::thread m_thread;
    std::mutex m_mutex;
    // Each side is woken only when it waits: a wake-up per entry would cost more than
    // the entry.
    std::condition_variable m_notEmpty;
    std::condition_variable m_notFull;
    bool m_popWaiting = false;
    bool m_pushWaiting = false;
    std::deque<Item> m_queue;
    qint64 m_queuedBytes = 0;
    // The memory of what the pass has used goes back to the reading thread, which made
    // it, to be freed there: a thread that frees another thread's memory waits for that
    // thread's allocator lock, which the reading thread holds much of the time it copies,
    // and with many small entries the pass waited for it at every entry.
    std::vector<Item> m_retired; // the pass's, handed over at its next pop()
    std::vector<Item> m_spent; // under m_mutex
    std::vector<Item> m_freeing; // the reading thread's
    // Items the pass took from the queue in one go: a lock per item made each side wait
    // for the other at every small entry.
    std::deque<Item> m_taken;
    bool m_stop = false;
    bool m_done = false; // the reading thread has ended
};
