// Listing: one engine pass that refuses every entry and records it, folders that the
// archive only implies, the registration of the listing and its root items.
#include "VQLAPreviewWrapper.h"

#include "VQDispatch.h"
#include "VQFileCategoryTree.h"
#include "engine/VQEngineError.h"
#include "engine/VQEnginePaths.h"
#include "engine/VQEngineUnpacker.h"

#include <QSet>

#include <QtDebug>
#include <utility>

namespace {

// Parse results after which the listing pass may still read what there is.
bool parseLetsListingGoOn(qint32 result)
{
    switch (result) {
    case VQEngineError::None:
    case VQEngineError::Damaged:
    case VQEngineError::Input:
    case VQEngineError::Truncated:
    case VQEngineError::Unsupported:
    case VQEngineError::Stopped:
        return true;
    default:
        return false;
    }
}

} // namespace

void VQLAPreviewWrapper::loadPreviewArchiveItems(const QString& path,
                                                 VQLAPreviewListBlock compeletion)
{
    auto self = sharedPreviewWrapper();
    // A new listing withdraws an earlier stop request, but one made from here on (even
    // before the run begins) still stops it.
    const quint64 ticket = ++m_listCalls;
    m_isStopPreview = false;
    enqueueRun(
        [self, path, compeletion, ticket] { return self->runListing(path, compeletion, ticket); });
}

void VQLAPreviewWrapper::configureEngine(VQEngineUnpacker& engine, const QString& destination)
{
    engine.setDelegate(this);
    engine.setAlwaysOverwritesFiles(true);
    engine.setAlwaysRenamesFiles(false);
    engine.setAlwaysSkipsFiles(false);
    engine.setExtractsSubArchives(true);
    engine.setPropagatesRelevantMetadata(true);
    engine.setCopiesArchiveModificationTimeToEnclosingFolder(false);
    if (!destination.isEmpty()) {
        engine.setDestination(destination);
        engine.setResourceForkStyle(0);
        engine.setResetsDateForSoloItem(false);
    }
}

std::function<void()> VQLAPreviewWrapper::runListing(const QString& path,
                                                     VQLAPreviewListBlock compeletion,
                                                     quint64 ticket)
{
    auto failed = [this, compeletion] {
        return [this, compeletion] { deliverList(compeletion, {}, false); };
    };
    qint32 refused = VQEngineError::None;
    std::shared_ptr<VQEngineUnpacker> engine = VQEngineUnpacker::unpackerForPath(path, &refused);
    setPreviewUnpacker(engine);
    setSelectedFileItems({});
    if (!engine) {
        setExtractError(refused);
        qInfo().noquote() << QStringLiteral("Preview listing ended with: %1")
                                 .arg(VQEngineUnpacker::errorDescription(refused));
        return failed();
    }
    configureEngine(*engine, QString());

    {
        QMutexLocker lock(&m_stateMutex);
        m_fileTree = std::make_shared<VQFileCategoryTree>();
        m_allShortPaths = QStringList();
        m_allEntries = VQLAEntryRecords();
        m_fileAttributes = QVariantMap();
    }
    setInputPwdStruct(std::make_shared<VQLibArchivePassword>());

    setParseError(engine->parse());
    // An archive whose names are encrypted is read only with its password: a listing that
    // ends at a wrong or missing one says so, not that the archive is damaged.
    if (parseError() == VQEngineError::WrongPassword)
        inputPwdStruct()->setPwdFailedBreak(true);
    if (!parseLetsListingGoOn(parseError()))
        return failed();

    m_pass = Pass();
    m_pass.engine = engine.get();
    m_pass.ticket = ticket;
    setExtractError(passResult(engine->extract()));
    m_pass.engine = nullptr;
    if (extractError() != VQEngineError::None) {
        qInfo().noquote() << QStringLiteral("Preview listing ended with: %1")
                                 .arg(VQEngineUnpacker::errorDescription(extractError()));
        setFileTree(std::make_shared<VQFileCategoryTree>());
        return failed();
    }

    addMadeUpFolders();
    QVariantMap attributes;
    {
        QMutexLocker lock(&m_stateMutex);
        // The short paths are the records' own paths: one list, shared.
        m_allShortPaths = m_allEntries.paths();
        m_fileAttributes.insert(VQLAArchiveFileItem::TempShortPath, m_allShortPaths);
        m_fileAttributes.insert(VQLAArchiveFileItem::TempFileEntries,
                                QVariant::fromValue(m_allEntries));
        attributes = m_fileAttributes;
        // Nothing needs the tree any more; it holds nodes for folders only.
        m_fileTree = std::make_shared<VQFileCategoryTree>();
    }
    VQLAArchiveFileItem::setupRootFileAttributes(attributes, path);
    for (const QString& name : getRootItems())
        VQLAArchiveFileItem::rootItemWithPath(name, path);
    const QList<VQLAArchiveFileItemPtr> roots = VQLAArchiveFileItem::takeItemArray();
    return [this, compeletion, roots] { deliverList(compeletion, roots, true); };
}

void VQLAPreviewWrapper::addMadeUpFolders()
{
    QMutexLocker lock(&m_stateMutex);
    // Every node of the component tree that no entry path ends at is a folder the
    // archive implies: in the tree's pre-order, as dumpTree() lists them.
    for (const QString& path : m_fileTree->impliedPaths()) {
        VQEngineEntry record;
        record.fileName = std::make_shared<VQEngineString>(VQEngineString::fromString(path));
        record.isDirectory = true;
        record.path = path;
        m_allEntries.append(record);
    }
}

QStringList VQLAPreviewWrapper::getRootItems() const
{
    const QStringList paths = allShortPaths();
    QStringList roots;
    QSet<QStringView> seen;
    QStringView previous;
    for (const QString& path : paths) {
        const qsizetype slash = path.indexOf(QLatin1Char('/'));
        const QStringView first = slash < 0 ? QStringView(path) : QStringView(path).left(slash);
        // Entries of one folder come one after another: most repeat the previous root.
        if (first == previous && !roots.isEmpty())
            continue;
        previous = first;
        if (seen.contains(first))
            continue;
        seen.insert(first);
        roots.append(first.toString());
    }
    return roots;
}

QString VQLAPreviewWrapper::shortInfoLineForEntryWithDictionary(const VQEngineEntry& record) const
{
    if (!record.path.isEmpty() || !record.fileName)
        return record.path;
    // A record the engine did not make: its name, read as the engine reads names, made
    // safe in the same way.
    const quint64 encoding = m_selectedEncoding;
    const QString name =
        encoding != 0 ? record.fileName->stringWithEncoding(encoding) : record.fileName->string();
    return VQEnginePaths::sanitize(name, false).path;
}

void VQLAPreviewWrapper::deliverList(VQLAPreviewListBlock compeletion,
                                     const QList<VQLAArchiveFileItemPtr>& items, bool ok)
{
    auto self = sharedPreviewWrapper();
    safe_dispatch_async_main([self, compeletion, items, ok] {
        if (compeletion)
            compeletion(items, ok, self.get());
    });
}
