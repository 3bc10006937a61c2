// The preview wrapper's fields, its cache layout and its small utilities.
#include "VQLAPreviewWrapper.h"

#include "VQDispatch.h"
#include "VQFileCategoryTree.h"
#include "VQFileControl.h"
#include "VQLAArchivePath.h"
#include "VQLAWrapper.h"
#include "engine/VQEngineUnpacker.h"
#include "engine/VQEngineVolumes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QObject>

// Keeps the state that listings and extractions share, works out where an archive's extracted
// entries lie, and runs the wrapper's queued calls one after another. Most fields sit behind
// m_stateMutex and are handed out as copies, while the stop marks are atomics that an engine query
// can compare with a call's ticket. Calls enter through enqueueRun(), and a single runQueued()
// loop takes them in order and hands out each call's completion once its work is over. The cache
// folder's name is the digest of the archive path, so the digest helpers decide where files are
// found again.
const qint32 CHUNK_SIZE = 8192;

QString VQLAPreviewWrapperDelegate::loadPreviewNeedPassword(VQLAPreviewWrapper*)
{
    return QString();
}

VQLAPreviewWrapper::VQLAPreviewWrapper()
    : m_fileTree(std::make_shared<VQFileCategoryTree>())
{ }

VQLAPreviewWrapper::~VQLAPreviewWrapper() = default;

std::shared_ptr<VQLAPreviewWrapper> VQLAPreviewWrapper::sharedPreviewWrapper()
{
    // The object must already be owned by a shared_ptr, so this cannot be called from the
    // constructor or the destructor.
    return std::static_pointer_cast<VQLAPreviewWrapper>(shared_from_this());
}

// Cache layout

QString VQLAPreviewWrapper::cacheFolderPath(const QString& archivePath)
{
    // The path is hashed as text, not resolved first: "/a/x.zip" and "/a/./x.zip" name the same
    // archive but get two different folders.
    return VQFileControl::sharedInstance().tempFilePath() + QLatin1Char('/') +
        dataMD5String(archivePath.toUtf8());
}

QString VQLAPreviewWrapper::itemPath(const QString& archivePath, const VQLAArchiveFileItem& item)
{
    const QString path = item.fullPath();
    // Checked before joining, because a ".." component in an entry's path would otherwise point
    // outside the archive's folder.
    if (!VQLAArchivePath::isContained(path))
        return QString();
    return cacheFolderPath(archivePath) + QLatin1Char('/') + path;
}

QString VQLAPreviewWrapper::itemPathAlt(const QString& archivePath, const VQLAArchiveFileItem& item)
{
    const QString path = item.fullPath();
    // The folder the engine would name after the archive: "...zip" gives "..".
    const QString folder = VQEngineVolumes::baseName(archivePath);
    if (!VQLAArchivePath::isContained(path) || !VQLAArchivePath::isContained(folder))
        return QString();
    return cacheFolderPath(archivePath) + QLatin1Char('/') + folder + QLatin1Char('/') + path;
}

void VQLAPreviewWrapper::cleanTemporaryDirectoryCache()
{
    const VQFileControl& files = VQFileControl::sharedInstance();
    // Cleaning drops a trailing slash, so "/tmp/" and "/tmp" compare equal in the tests below.
    const QString folder = QDir::cleanPath(files.tempFilePath());
    // Only ever the program's own folder: emptying a shared one would delete what other
    // programs keep there.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || folder == QLatin1String("/") ||
        folder == QDir::cleanPath(QDir::tempPath()) || folder == QDir::cleanPath(QDir::homePath()))
        return;
    // Hidden brings in dot files and System brings in broken links; without them such leftovers
    // would survive the cleaning.
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names)
        files.deleteFile(folder + QLatin1Char('/') + name);
}

// Digests

QString VQLAPreviewWrapper::dataMD5String(const QByteArray& data)
{
    // The array is wrapped as present input, so even empty data yields a full 32-digit text.
    return convertMd5Bytes2String(dataMD5(data).value_or(QByteArray()));
}

std::optional<QByteArray> VQLAPreviewWrapper::dataMD5(const std::optional<QByteArray>& data)
{
    if (!data)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    // 20000 bytes go in as pieces of 8192, 8192 and 3616; the digest is the same as for one single
    // piece. Empty data skips the loop and gives the digest of nothing.
    for (qsizetype offset = 0; offset < data->size(); offset += CHUNK_SIZE)
        hash.addData(QByteArrayView(data->constData() + offset,
                                    qMin<qsizetype>(CHUNK_SIZE, data->size() - offset)));
    return hash.result();
}

QString VQLAPreviewWrapper::convertMd5Bytes2String(const QByteArray& digest)
{
    // toHex() gives lower-case digits. The upper-casing is part of the cache folder's name, so
    // changing it would miss existing folders on a case-sensitive disk.
    return QString::fromLatin1(digest.toHex().toUpper());
}

// Utilities

QString VQLAPreviewWrapper::deleteFirstPathComponent(const QString& path)
{
    // Empty parts are skipped, so a leading slash does not count as a component: "/a//b/c/"
    // becomes "b/c".
    QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!components.isEmpty())
        components.removeFirst();
    return components.join(QLatin1Char('/'));
}

bool VQLAPreviewWrapper::checkFileSizeIsZero(const QString& path)
{
    const QFileInfo info(path);
    // A missing file also reports the size 0, hence the separate test for existence.
    return info.exists() && !info.isDir() && info.size() == 0;
}

void VQLAPreviewWrapper::loadPreviewNormalItems(const QStringList& paths,
                                                VQLAPreviewNormalListBlock compeletion)
{
    // The paths and the callback are captured by value, since the caller may have returned long
    // before the work starts.
    VQArchiveKit::dispatchGlobal([paths, compeletion] {
        QList<VQLANormalFileItemPtr> items;
        items.reserve(paths.size());
        for (const QString& path : paths)
            items.append(VQLANormalFileItem::rootItemWithPath(path));
        // The callback is handed over even for an empty list of paths, and ok is true in every
        // case.
        safe_dispatch_async_main([items, compeletion] {
            if (compeletion)
                compeletion(items, true);
        });
    });
}

quint64 VQLAPreviewWrapper::getSelectedEncoding(const VQEngineString& string)
{
    return VQLAWrapper::getSelectedEncoding(string);
}

QList<VQEncodingModel> VQLAPreviewWrapper::getEncodingList(const VQEngineString* string)
{
    return VQLAWrapper::getEncodingList(string);
}

QList<QVariantMap> VQLAPreviewWrapper::encodings()
{
    return VQLAWrapper::encodings();
}

QString VQLAPreviewWrapper::getFileNameFromPath(const QString& path)
{
    return VQLAWrapper::getFileNameFromPath(path);
}

// Fields

VQLAPreviewWrapperDelegate* VQLAPreviewWrapper::delegate() const
{
    QMutexLocker lock(&m_stateMutex);
    // A cleared guard means "destroyed" only for a delegate that is a QObject. For any other
    // delegate the guard is null from the start, which is why the flag is kept beside it.
    if (m_delegateIsObject && m_delegateGuard.isNull())
        return nullptr;
    return m_delegate;
}

void VQLAPreviewWrapper::setDelegate(VQLAPreviewWrapperDelegate* delegate)
{
    QMutexLocker lock(&m_stateMutex);
    m_delegate = delegate;
    // Gives null for a null delegate and for one that is no QObject. The latter is not watched, so
    // its owner has to call setDelegate(nullptr) before it goes away.
    auto* object = dynamic_cast<QObject*>(delegate);
    m_delegateGuard = object;
    m_delegateIsObject = object != nullptr;
}

std::shared_ptr<VQFileCategoryTree> VQLAPreviewWrapper::fileTree() const
{
    QMutexLocker lock(&m_stateMutex);
    // The lock covers the pointer only; the caller gets the same tree, not a copy of it.
    return m_fileTree;
}

void VQLAPreviewWrapper::setFileTree(std::shared_ptr<VQFileCategoryTree> tree)
{
    QMutexLocker lock(&m_stateMutex);
    m_fileTree = std::move(tree);
}

QStringList VQLAPreviewWrapper::allShortPaths() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_allShortPaths;
}

void VQLAPreviewWrapper::setAllShortPaths(const QStringList& paths)
{
    QMutexLocker lock(&m_stateMutex);
    m_allShortPaths = paths;
}

VQLAEntryRecords VQLAPreviewWrapper::allEntries() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_allEntries;
}

void VQLAPreviewWrapper::setAllEntries(const VQLAEntryRecords& entries)
{
    QMutexLocker lock(&m_stateMutex);
    m_allEntries = entries;
}

QVariantMap VQLAPreviewWrapper::fileAttributes() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_fileAttributes;
}

void VQLAPreviewWrapper::setFileAttributes(const QVariantMap& attributes)
{
    QMutexLocker lock(&m_stateMutex);
    m_fileAttributes = attributes;
}

QList<VQLAArchiveFileItemPtr> VQLAPreviewWrapper::selectedFileItems() const
{
    QMutexLocker lock(&m_stateMutex);
    QList<VQLAArchiveFileItemPtr> items;
    // Items that have died since are left out, so the result can be shorter than the list that was
    // set.
    for (const auto& weak : m_selectedFileItems) {
        if (VQLAArchiveFileItemPtr item = weak.lock())
            items.append(item);
    }
    return items;
}

void VQLAPreviewWrapper::setSelectedFileItems(const QList<VQLAArchiveFileItemPtr>& items)
{
    QMutexLocker lock(&m_stateMutex);
    m_selectedFileItems.clear();
    // Stored as weak pointers, so the wrapper does not prolong the items' life through this field.
    for (const VQLAArchiveFileItemPtr& item : items)
        m_selectedFileItems.append(item);
}

std::shared_ptr<VQEngineUnpacker> VQLAPreviewWrapper::selectedExtractUnpacker() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_selectedExtractUnpacker;
}

void VQLAPreviewWrapper::setSelectedExtractUnpacker(std::shared_ptr<VQEngineUnpacker> unpacker)
{
    QMutexLocker lock(&m_stateMutex);
    m_selectedExtractUnpacker = std::move(unpacker);
}

std::shared_ptr<VQEngineUnpacker> VQLAPreviewWrapper::previewUnpacker() const
{
    QMutexLocker lock(&m_stateMutex);
    // An extraction takes its archive from this unpacker, so a listing has to have set it first.
    return m_previewUnpacker;
}

void VQLAPreviewWrapper::setPreviewUnpacker(std::shared_ptr<VQEngineUnpacker> unpacker)
{
    QMutexLocker lock(&m_stateMutex);
    m_previewUnpacker = std::move(unpacker);
}

void VQLAPreviewWrapper::stopLoadPreviewArchiveItems()
{
    // The mark is the number of calls made so far, so a listing with a higher ticket is not
    // covered by it.
    m_listStoppedUpTo = m_listCalls.load();
    m_isStopPreview = true;
}

void VQLAPreviewWrapper::stopExtractSelectedEntries()
{
    // After five calls the mark is 5: extractions 1 to 5 stop, including those still waiting,
    // while number 6 runs normally.
    m_extractStoppedUpTo = m_extractCalls.load();
    m_isStopExtract = true;
}

void VQLAPreviewWrapper::setIsStopPreview(bool value)
{
    if (value) {
        stopLoadPreviewArchiveItems();
        return;
    }
    m_isStopPreview = false;
    // Tickets are compared with "less than or equal", so a mark of 0 covers no call that was
    // counted from 1.
    m_listStoppedUpTo = 0;
}

void VQLAPreviewWrapper::setIsStopExtract(bool value)
{
    if (value) {
        stopExtractSelectedEntries();
        return;
    }
    m_isStopExtract = false;
    m_extractStoppedUpTo = 0;
    // Requests made through stopExtraction() are withdrawn as well; an extraction still waiting
    // then runs after all.
    QMutexLocker lock(&m_stateMutex);
    m_stoppedExtractions.clear();
}

void VQLAPreviewWrapper::enqueueRun(Run run)
{
    {
        QMutexLocker lock(&m_runsMutex);
        m_runs.append(std::move(run));
        // Tested under the same lock as the append. runQueued() clears the flag only while it sees
        // an empty queue under that lock, so a run added at that moment is either taken by the old
        // loop or starts a new one.
        if (m_running)
            return;
        m_running = true;
    }
    // The captured pointer keeps the wrapper alive until the queue is empty, even if its owner
    // lets go earlier.
    auto self = sharedPreviewWrapper();
    VQArchiveKit::dispatchGlobal([self] { self->runQueued(); });
}

void VQLAPreviewWrapper::runQueued()
{
    // One thread takes the calls in order; a lock taken by each call's own thread would
    // let a later call run first.
    for (;;) {
        Run run;
        {
            QMutexLocker lock(&m_runsMutex);
            if (m_runs.isEmpty()) {
                m_running = false;
                return;
            }
            run = m_runs.takeFirst();
        }
        // Called without the lock, so other threads can queue further calls while this one works.
        const std::function<void()> complete = run();
        // Frees what the run captured before its completion is handed out.
        run = nullptr;
        // Called without a test, so every run has to return a non-empty function. Completions are
        // handed out in the order of the calls, each before the next run starts.
        complete();
    }
}

VQLAPreviewProgressBlock VQLAPreviewWrapper::currentProgressBlock() const
{
    QMutexLocker lock(&m_stateMutex);
    // A copy is returned so that the callback is invoked outside the lock; one that called back
    // into these fields under it would deadlock.
    return m_currentProgressBlock;
}

void VQLAPreviewWrapper::setCurrentProgressBlock(VQLAPreviewProgressBlock block)
{
    QMutexLocker lock(&m_stateMutex);
    m_currentProgressBlock = std::move(block);
}

QString VQLAPreviewWrapper::tempPath() const
{
    QMutexLocker lock(&m_stateMutex);
    // Null tells the engine's error answer that there is no cache folder to empty.
    return m_tempPath;
}

void VQLAPreviewWrapper::setTempPath(const QString& path)
{
    QMutexLocker lock(&m_stateMutex);
    m_tempPath = path;
}
