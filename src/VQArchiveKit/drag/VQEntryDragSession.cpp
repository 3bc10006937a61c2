/*
 * Collects one result per dragged entry and announces when the last has arrived. Copies are made
 * on workers by exportCopy(), whose shared folder name is guarded by a mutex; results come back
 * through setExported(), whose list and counter have no lock and belong to the GUI thread.
 * startExports() splits the entries between cache and extraction and merges those the cache has
 * lost into the extraction. The drag-extract object is owned by the application, and the session
 * only watches it through a QPointer.
 */
#include "VQEntryDragSession.h"

#include "VQDndExtractObject.h"
#include "VQEntryDragMimeData.h"

#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/VQFileControl.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
// How long a file manager may still call the drag-extract object after the drop.
constexpr int kDndExtractLifetimeMs = 60 * 1000;
} // namespace

std::shared_ptr<VQEntryDragSession> VQEntryDragSession::create(const QStringList& names)
{
    // Workers that export the copies hold the session too: whoever lets it go last, it is
    // deleted on the GUI thread, where it lives.
    return std::shared_ptr<VQEntryDragSession>(
        new VQEntryDragSession(names), [](VQEntryDragSession* session) {
            if (VQArchiveKit::isMainThread())
                delete session;
            else
                safe_dispatch_async_main([session] { delete session; });
        });
}

// Each entry starts as an empty optional, meaning unsettled. With no names the session is ready
// from the start and ready() is never emitted.
VQEntryDragSession::VQEntryDragSession(const QStringList& names)
    : m_names(names)
    , m_exported(names.size())
{ }

VQEntryDragSession::~VQEntryDragSession() = default;

// Workers may run this side by side: m_names never changes after construction, and the lock covers
// only the making of the folder, not the copying.
QString VQEntryDragSession::exportCopy(int index, const QString& source, QString* error)
{
    if (index < 0 || index >= m_names.size()) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(EINVAL));
        return QString();
    }
    QString folder;
    {
        QMutexLocker lock(&m_folderMutex);
        if (m_exportFolder.isNull()) {
            // A folder of its own per drag: nothing else ever writes there.
            QByteArray pattern = QFile::encodeName(VQFileControl::sharedInstance().tempFilePath() +
                                                   QStringLiteral("/drag-XXXXXX"));
            // mkdtemp() replaces the X's in the pattern itself, which then holds the real name. On
            // failure m_exportFolder stays null, so the next copy tries again.
            if (!::mkdtemp(pattern.data())) {
                if (error)
                    *error = QString::fromLocal8Bit(std::strerror(errno));
                return QString();
            }
            m_exportFolder = QFile::decodeName(pattern);
        }
        folder = m_exportFolder;
    }
    // Two entries of one name (from two folders) get "name 2" and so on.
    return VQFileControl::sharedInstance().copyItemToFreeName(
        source, folder, m_names.at(index), VQFileControl::CopyKind::hardLink, error);
}

void VQEntryDragSession::setExported(int index, const QString& path)
{
    // The first result for an entry stands. The test asks whether the optional is filled, not
    // whether the path is null, so a failed entry counts as settled and cannot be counted twice.
    if (index < 0 || index >= m_exported.size() || m_exported.at(index))
        return;
    m_exported[index] = path;
    // With three names, the third distinct entry to settle emits ready(), even if some of them
    // failed.
    if (++m_settled == m_names.size())
        emit ready();
}

void VQEntryDragSession::exportFromCache(const QList<std::pair<int, CacheSource>>& entries,
                                         std::function<void(const QList<int>&)> missing,
                                         std::function<void()> ended)
{
    std::shared_ptr<VQEntryDragSession> session = shared_from_this();
    VQArchiveKit::dispatchGlobal([session, entries, missing, ended] {
        QList<std::pair<int, QString>> found;
        QList<int> lost;
        for (const auto& [index, source] : entries) {
            if (const QString path = source(); !path.isNull())
                found.append({index, path});
            else
                lost.append(index);
        }
        // With missing given, this is posted even when nothing was lost, because startExports()
        // relies on that call to begin extracting the other entries.
        if (missing || !lost.isEmpty()) {
            safe_dispatch_async_main([session, lost, missing] {
                if (missing) {
                    missing(lost);
                    return;
                }
                for (int index : lost)
                    session->setExported(index, QString());
            });
        }
        for (const auto& [index, source] : std::as_const(found)) {
            const QString path = session->exportCopy(index, source);
            safe_dispatch_async_main([session, index, path] { session->setExported(index, path); });
        }
        // Posted after the last setExported(), so the results are queued ahead of it.
        safe_dispatch_async_main(ended);
    });
}

void VQEntryDragSession::startExports(const std::function<bool(int)>& cached, QObject* owner,
                                      const FromCache& fromCache, const Extract& extract)
{
    QList<int> inCache;
    QList<int> rest;
    for (int i = 0; i < m_names.size(); ++i)
        (cached(i) ? inCache : rest).append(i);
    // With nothing cached there is no missing callback to wait for, so extraction starts directly.
    if (inCache.isEmpty()) {
        extract(rest);
        return;
    }
    std::shared_ptr<VQEntryDragSession> session = shared_from_this();
    // Copies removed behind the window's back are extracted again, with the others, in
    // one run.
    fromCache(inCache,
              [session, guard = QPointer<QObject>(owner), extract, rest](const QList<int>& lost) {
                  if (guard) {
                      // Entries 0 and 2 cached, 1 and 3 not, and 2 since removed: extract gets 1,
                      // 3, 2. The list is empty when all were cached and found, so extract must
                      // accept that.
                      extract(rest + lost);
                      return;
                  }
                  // Settled as failed, since otherwise the session would never become ready.
                  for (int index : rest + lost)
                      session->setExported(index, QString());
              });
}

QList<QUrl> VQEntryDragSession::urls() const
{
    QList<QUrl> urls;
    if (!isReady())
        return urls;
    for (const std::optional<QString>& path : m_exported) {
        // Failed entries are left out, so a position in this list need not match the entry's
        // index.
        if (path && !path->isNull())
            urls.append(QUrl::fromLocalFile(*path));
    }
    return urls;
}

QString VQEntryDragSession::exportFolder() const
{
    QMutexLocker lock(&m_folderMutex);
    return m_exportFolder;
}

QMimeData* VQEntryDragSession::makeMimeData()
{
    return new VQEntryDragMimeData(shared_from_this());
}

bool VQEntryDragSession::offerDndExtract(Deliver deliver)
{
    if (m_dndObject)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // A path nobody can guess: only the drop target, which reads it from the drag, calls.
    const quint64 random[2] = {QRandomGenerator::system()->generate64(),
                               QRandomGenerator::system()->generate64()};
    // The 16 random bytes become 32 hex digits after the "d".
    const QString path =
        QStringLiteral("/org/brennapp/DndExtract/d") +
        QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex());
    // It outlives the drag (and the session) by a minute; at the latest it goes with the
    // application.
    auto* object = new VQDndExtractObject(std::move(deliver));
    object->setParent(QCoreApplication::instance());
    // Exports only slots marked Q_SCRIPTABLE. If this fails the object has no path yet, so its
    // destructor unregisters nothing.
    if (!bus.registerObject(path, object, QDBusConnection::ExportScriptableSlots)) {
        delete object;
        return false;
    }
    object->setRegistration(bus, path);
    m_dndObject = object;
    m_dndService = bus.baseService();
    m_dndPath = path;
    return true;
}

VQDndExtractObject* VQEntryDragSession::dndExtractObject() const
{
    return m_dndObject.data();
}

void VQEntryDragSession::dragEnded()
{
    if (m_ended)
        return;
    m_ended = true;
    // The object is also the timer's context: should it go earlier, the timer does nothing.
    if (VQDndExtractObject* object = m_dndObject)
        QTimer::singleShot(kDndExtractLifetimeMs, object, &QObject::deleteLater);
}

void VQEntryDragSession::noteAsked() const
{
    if (isReady() || m_toldTooEarly)
        return;
    // Keeps the signal to one per session, however often a target asks.
    m_toldTooEarly = true;
    // Told after the request: the drag's own event loop is answering the target now.
    auto* self = const_cast<VQEntryDragSession*>(this);
    QMetaObject::invokeMethod(self, &VQEntryDragSession::askedTooEarly, Qt::QueuedConnection);
}
