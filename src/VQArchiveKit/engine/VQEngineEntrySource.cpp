/*
 * Hands a pass the headers and data blocks of a reader, either by calling the reader directly or,
 * after readAhead(), from a bounded queue that a second thread fills. In the second mode only that
 * thread touches the reader, and errors travel in the queue at the place where they occurred. The
 * mutex guards the queue, its byte count, the spent items and the flags; the batch taken and the
 * current entry belong to the pass alone. Used items travel back to the reading thread, which
 * frees them.
 */
#include "VQEngineEntrySource.h"

#include "VQEngineError.h"
#include "VQEngineReader.h"

#include <archive.h>
#include <archive_entry.h>

namespace {

// What may wait for the pass: enough to keep the writing busy, little next to the
// memory of one run.
constexpr qint64 kQueuedBytes = 8 * 1024 * 1024;
// Headers carry no data bytes, so the byte limit alone would not hold back an archive of countless
// empty entries.
constexpr size_t kQueuedItems = 4096;
// What the pass takes from the queue at a time.
constexpr qint64 kTakenBytes = 1024 * 1024;
constexpr size_t kTakenItems = 64;

} // namespace

VQEngineEntrySource::VQEngineEntrySource(VQEngineReader& reader)
    : m_reader(reader)
{ }

VQEngineEntrySource::~VQEngineEntrySource()
{
    // The thread must be joined first: only then can the lists below be walked without the lock.
    finish();
    for (std::deque<Item>* items : {&m_queue, &m_taken})
        for (Item& item : *items)
            release(item);
    for (std::vector<Item>* items : {&m_retired, &m_spent, &m_freeing})
        for (Item& item : *items)
            release(item);
    release(m_data);
    if (m_entry)
        archive_entry_free(m_entry);
}

void VQEngineEntrySource::readAhead()
{
    // finish() does not clear the flag, so a source starts its thread at most once.
    if (m_ahead)
        return;
    m_ahead = true;
    m_thread = std::thread([this] { run(); });
}

void VQEngineEntrySource::finish()
{
    // True when no thread was started or it has been joined already, which makes repeated calls
    // harmless.
    if (!m_thread.joinable())
        return;
    {
        // Set under the lock so that the thread cannot test the flag, miss the notification and
        // then wait for ever.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_notFull.notify_all();
    m_thread.join();
}

void VQEngineEntrySource::release(Item& item)
{
    if (item.entry) {
        archive_entry_free(item.entry);
        item.entry = nullptr;
    }
}

void VQEngineEntrySource::run()
{
    produce();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set after the last push, so a pass that finds the queue empty and this flag set knows that
    // nothing more will come.
    m_done = true;
    m_notEmpty.notify_all();
}

// On the reading thread: every header, and for each entry whose header reads, its data
// to the end (or to the first failure), as the pass would read it.
void VQEngineEntrySource::produce()
{
    for (;;) {
        archive_entry* entry = nullptr;
        Item header;
        header.header = true;
        header.headerError = m_reader.nextHeader(&entry, &header.end, &header.fatal);
        bool readable = !header.end && !header.fatal && header.headerError == VQEngineError::None;
        if (readable) {
            // The reader moves on to later entries while the pass still uses this one, so the item
            // needs a copy of its own.
            header.entry = archive_entry_clone(entry);
            if (!header.entry) {
                header.headerError = VQEngineError::OutOfMemory;
                header.fatal = true;
                readable = false;
            }
        }
        // Read from the reader's entry, and the end flags from the header, before the header is
        // moved into the queue.
        const bool encrypted = readable && archive_entry_is_encrypted(entry);
        const bool last = header.end || header.fatal;
        if (!push(std::move(header)) || last)
            break;
        if (!readable)
            continue;
        for (;;) {
            Item block;
            const void* data = nullptr;
            size_t size = 0;
            block.result = m_reader.readDataBlock(&data, &size, &block.offset);
            // Copied because libarchive's block is valid only until the next read.
            if (block.result >= ARCHIVE_OK && size > 0)
                block.data = QByteArray(static_cast<const char*>(data), qsizetype(size));
            if (block.result < ARCHIVE_OK) {
                block.dataError = m_reader.errorFor(block.result, encrypted);
                block.fatal = m_reader.isFatal();
            }
            // The end of data is queued as an item too, without bytes. A warning or failure also
            // ends the entry, and unless it is fatal the next header follows.
            const bool endOfData = block.result != ARCHIVE_OK;
            const bool fatal = block.fatal;
            if (!push(std::move(block)) || fatal)
                return;
            if (endOfData)
                break;
        }
    }
}

void VQEngineEntrySource::retire(Item&& item)
{
    m_retired.push_back(std::move(item));
    // Moving an item need not clear its raw entry pointer; left set, two items would own the entry
    // and free it twice.
    item.entry = nullptr;
}

bool VQEngineEntrySource::push(Item item)
{
    // What the pass is done with goes here, on the thread that made it.
    for (Item& spent : m_freeing)
        release(spent);
    m_freeing.clear();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (Item& spent : m_spent) {
        m_freeing.push_back(std::move(spent));
        spent.entry = nullptr;
    }
    m_spent.clear();
    // The limits are tested before the item is added, so one block may overshoot: with 7 MiB
    // queued, a 3 MiB block still goes in.
    while (!m_stop && !m_queue.empty() &&
           (m_queuedBytes >= kQueuedBytes || m_queue.size() >= kQueuedItems)) {
        m_pushWaiting = true;
        m_notFull.wait(lock);
        m_pushWaiting = false;
    }
    if (m_stop) {
        // The item never reaches the queue, so nobody else would free its entry.
        release(item);
        return false;
    }
    m_queuedBytes += item.data.size();
    m_queue.push_back(std::move(item));
    const bool wake = m_popWaiting;
    lock.unlock();
    if (wake)
        m_notEmpty.notify_one();
    return true;
}

VQEngineEntrySource::Item VQEngineEntrySource::pop()
{
    // The lock is taken once per batch; while taken items remain, they are handed out without it.
    if (m_taken.empty()) {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (Item& retired : m_retired) {
            m_spent.push_back(std::move(retired));
            retired.entry = nullptr;
        }
        m_retired.clear();
        while (m_queue.empty() && !m_done) {
            m_popWaiting = true;
            m_notEmpty.wait(lock);
            m_popWaiting = false;
        }
        if (m_queue.empty()) {
            // The reading thread has ended (it always ends with a last header or a fatal
            // failure, so this is only asked again after one).
            Item last;
            last.header = true;
            last.end = !m_fatal;
            last.fatal = m_fatal;
            last.headerError = m_fatal ? VQEngineError::Damaged : VQEngineError::None;
            return last;
        }
        qint64 taken = 0;
        // The block that crosses the byte limit is still taken, so a batch may exceed 1 MiB.
        while (!m_queue.empty() && m_taken.size() < kTakenItems && taken < kTakenBytes) {
            taken += m_queue.front().data.size();
            m_taken.push_back(std::move(m_queue.front()));
            m_queue.front().entry = nullptr;
            m_queue.pop_front();
        }
        m_queuedBytes -= taken;
        // The reader waits for room; it gets it once half the queue has gone, not per
        // item.
        const bool wake = m_pushWaiting &&
            (m_queuedBytes < kQueuedBytes / 2 && m_queue.size() < kQueuedItems / 2);
        lock.unlock();
        if (wake)
            m_notFull.notify_one();
    }
    Item item = std::move(m_taken.front());
    m_taken.front().entry = nullptr;
    m_taken.pop_front();
    return item;
}

qint32 VQEngineEntrySource::nextHeader(archive_entry** entry, bool* end, bool* fatal)
{
    if (!m_ahead) {
        const qint32 result = m_reader.nextHeader(&m_direct, end, fatal);
        *entry = m_direct;
        return result;
    }
    for (;;) {
        Item item = pop();
        if (!item.header) {
            // Data of the entry before that the pass left.
            if (item.fatal) {
                m_fatal = true;
                *entry = nullptr;
                *end = false;
                *fatal = true;
                return item.dataError;
            }
            // A non-fatal error in skipped data is dropped with its item, since the pass did not
            // ask for that data.
            retire(std::move(item));
            continue;
        }
        // The previous entry is given up only now, so the pointer handed out last time stays valid
        // until the next header arrives.
        if (m_entry) {
            Item spent;
            spent.entry = m_entry;
            retire(std::move(spent));
        }
        m_entry = item.entry;
        item.entry = nullptr;
        *entry = m_entry;
        *end = item.end;
        *fatal = item.fatal;
        m_fatal = m_fatal || item.fatal;
        m_inEntry = m_entry != nullptr;
        return item.headerError;
    }
}

int VQEngineEntrySource::readDataBlock(const void** block, size_t* size, qint64* offset,
                                       qint32* error)
{
    if (!m_ahead) {
        const int result = m_reader.readDataBlock(block, size, offset);
        if (result < ARCHIVE_OK)
            *error = m_reader.errorFor(result, m_direct && archive_entry_is_encrypted(m_direct));
        return result;
    }
    *block = nullptr;
    *size = 0;
    *offset = 0;
    // After the end or a failure the next item belongs to another entry, so it is left in the
    // queue for nextHeader().
    if (!m_inEntry)
        return ARCHIVE_EOF;
    // Keeping the item in m_data keeps the returned block valid until the next call.
    retire(std::move(m_data));
    m_data = Item();
    m_data = pop();
    // The reading thread sends an entry's data up to its end before the next header.
    if (m_data.header) {
        m_inEntry = false;
        m_fatal = true;
        *error = VQEngineError::Damaged;
        return ARCHIVE_FATAL;
    }
    *block = m_data.data.constData();
    *size = size_t(m_data.data.size());
    *offset = m_data.offset;
    if (m_data.result != ARCHIVE_OK)
        m_inEntry = false;
    if (m_data.result < ARCHIVE_OK) {
        *error = m_data.dataError;
        m_fatal = m_fatal || m_data.fatal;
    }
    return m_data.result;
}

bool VQEngineEntrySource::isFatal() const
{
    // When reading ahead, the reader may already have failed on something the pass has not
    // reached, and it is in use by the other thread; m_fatal tells what the pass has met so far.
    return m_ahead ? m_fatal : m_reader.isFatal();
}
