/*
 * Keeps settings in memory and in one JSON file, with each value wrapped in an object that names
 * its kind. Reads take the mutex, reload the file if its signature changed, and then look in
 * m_values. Setters record each change in m_pending and m_values, then call writePendingLocked(),
 * which takes the lock file, reads the file again, replays m_pending over it and replaces it
 * whole. m_pending is cleared only after a successful write, so a failed change is replayed at the
 * next reload or write. Methods ending in Locked expect m_mutex to be held already.
 */
#include "VQUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStringList>

#include <cmath>
#include <sys/stat.h>

namespace {

// JSON alone cannot tell 3 from 3.0, a text from bytes, or hold a 64-bit integer
// exactly, so every value is written as a one-member object naming its kind.
const QString kBool = QStringLiteral("bool");
// These names are part of the file format: decode() gives an invalid variant for a name it does
// not know, so renaming one would drop the values already stored under it.
const QString kInt = QStringLiteral("int");
const QString kReal = QStringLiteral("real");
const QString kText = QStringLiteral("text");
const QString kBytes = QStringLiteral("bytes");
const QString kList = QStringLiteral("list");
const QString kDict = QStringLiteral("dict");
const QString kValues = QStringLiteral("values");
const QString kFormat = QStringLiteral("format");
constexpr int kFormatVersion = 1;
constexpr int kLockTimeoutMs = 10000;

// Gives the value as qint64 when it has an integer type and fits, else nothing. isStorable(),
// encode() and normalised() all rely on it, so they agree on what counts as an integer.
std::optional<qint64> integerOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        return value.toLongLong();
    // Only this type can exceed qint64: 9223372036854775807 passes, 9223372036854775808 gives
    // nothing and so is not storable.
    case QMetaType::ULongLong:
        if (value.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

QJsonValue encode(const QVariant& value)
{
    const int type = value.typeId();
    if (type == QMetaType::Bool)
        return QJsonObject{{kBool, value.toBool()}};
    // Written as text to keep every digit: as a double, 9007199254740993 would become
    // 9007199254740992.
    if (const auto integer = integerOf(value))
        return QJsonObject{{kInt, QString::number(*integer)}};
    if (type == QMetaType::Double || type == QMetaType::Float)
        return QJsonObject{{kReal, value.toDouble()}};
    if (type == QMetaType::QString)
        return QJsonObject{{kText, value.toString()}};
    if (type == QMetaType::QByteArray)
        return QJsonObject{{kBytes, QString::fromLatin1(value.toByteArray().toBase64())}};
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList) {
        QJsonArray array;
        for (const QVariant& element : value.toList())
            array.append(encode(element));
        return QJsonObject{{kList, array}};
    }
    // Whatever reaches this point is taken for a map; a value of another kind would be written as
    // an empty dictionary, which is why the setters check first.
    QJsonObject object;
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), encode(it.value()));
    return QJsonObject{{kDict, object}};
}

// The reverse of encode(). An invalid variant means failure, which cannot be mistaken for a value,
// since encode() has no form for an invalid one.
QVariant decode(const QJsonValue& json)
{
    const QJsonObject object = json.toObject();
    // A json that is no object turns into an empty one here, so it is refused by the same test.
    if (object.size() != 1)
        return QVariant();
    const QString kind = object.constBegin().key();
    const QJsonValue inner = object.constBegin().value();
    if (kind == kBool && inner.isBool())
        return inner.toBool();
    if (kind == kInt && inner.isString()) {
        bool ok = false;
        // Text that is no number, or one beyond 64 bits, clears ok and the entry counts as
        // undecodable.
        const qint64 integer = inner.toString().toLongLong(&ok);
        return ok ? QVariant(integer) : QVariant();
    }
    // A real stored as plain 3 still passes isDouble() and comes back as a double, because the
    // kind name decides and not the way the number is written.
    if (kind == kReal && inner.isDouble())
        return inner.toDouble();
    if (kind == kText && inner.isString())
        return inner.toString();
    if (kind == kBytes && inner.isString()) {
        // The abort option refuses damaged text; without it the decoder would skip bad characters
        // and return other bytes than were stored.
        auto bytes = QByteArray::fromBase64Encoding(inner.toString().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
        return bytes ? QVariant(*bytes) : QVariant();
    }
    if (kind == kList && inner.isArray()) {
        QVariantList list;
        for (const QJsonValue& element : inner.toArray()) {
            const QVariant decoded = decode(element);
            // One bad element fails the whole list, since dropping it would shift the positions of
            // the rest.
            if (!decoded.isValid())
                return QVariant();
            list.append(decoded);
        }
        return list;
    }
    if (kind == kDict && inner.isObject()) {
        QVariantMap map;
        const QJsonObject members = inner.toObject();
        for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
            const QVariant decoded = decode(it.value());
            if (!decoded.isValid())
                return QVariant();
            map.insert(it.key(), decoded);
        }
        return map;
    }
    return QVariant();
}

// Values come back in one form per kind, whatever form they were given in.
QVariant normalised(const QVariant& value)
{
    // A short 3 and an int 3 both become qint64 3, the form decode() gives, so a value reads the
    // same before and after a reload.
    if (const auto integer = integerOf(value))
        return QVariant(*integer);
    switch (value.typeId()) {
    case QMetaType::Float:
        return QVariant(value.toDouble());
    // stringList() tests for QVariantList alone, so a QStringList has to be turned into one here.
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& element : value.toList())
            list.append(normalised(element));
        return list;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key(), normalised(it.value()));
        return map;
    }
    default:
        return value;
    }
}

} // namespace

VQUserDefaults::VQUserDefaults(QString filePath)
    : m_filePath(std::move(filePath))
{ }

// Looks into nested lists and maps, where one unsuitable element refuses the whole; empty ones
// pass. An invalid variant is refused too, so the setters let removals through before asking.
bool VQUserDefaults::isStorable(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        // JSON has no notation for infinity or NaN.
        return std::isfinite(value.toDouble());
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        return std::all_of(list.cbegin(), list.cend(),
                           [](const QVariant& v) { return isStorable(v); });
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(),
                           [](const QVariant& v) { return isStorable(v); });
    }
    default:
        return integerOf(value).has_value();
    }
}

// Describes the file's present state for comparison with m_signature. Any failure of stat, not
// just a missing file, leaves exists false.
VQUserDefaults::FileSignature VQUserDefaults::currentSignature() const
{
    FileSignature signature;
    struct stat info;
    if (::stat(QFile::encodeName(m_filePath).constData(), &info) != 0)
        return signature;
    signature.exists = true;
    signature.device = info.st_dev;
    signature.inode = info.st_ino;
    signature.size = info.st_size;
    // Seconds and nanoseconds are joined into one number, so 5 s and 7 ns give 5000000007; two
    // writes within the same second can then still differ.
    signature.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return signature;
}

// Replaces m_values with the file's content, which also discards changes not yet written. Both
// callers therefore replay m_pending straight afterwards.
void VQUserDefaults::loadLocked() const
{
    // Taken before reading: if the file is replaced in between, the signature is older than the
    // content and the next refresh merely loads again. Taken afterwards, it could hide that
    // replacement.
    m_signature = currentSignature();
    m_values.clear();
    m_fileCorrupt = false;
    m_loaded = true;
    // A missing file is an empty store, not a corrupt one.
    if (!m_signature.exists)
        return;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_fileCorrupt = true;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Broken JSON, a top level that is no object and a missing values object are treated alike:
    // the store reads as empty and the next write moves the file aside.
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        !document.object().value(kValues).isObject()) {
        m_fileCorrupt = true;
        return;
    }
    const QJsonObject values = document.object().value(kValues).toObject();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QVariant decoded = decode(it.value());
        if (decoded.isValid())
            m_values.insert(it.key(), decoded);
    }
}

// Reads without the lock file, which works because a writer swaps in a complete file.
void VQUserDefaults::refreshLocked() const
{
    // Another process (the companion, or a second instance) may have replaced the file;
    // every write renames a new file into place, so a changed inode or time shows it.
    if (m_loaded && currentSignature() == m_signature)
        return;
    loadLocked();
    // For a key changed on both sides, this process's unwritten change wins over what the file
    // holds.
    for (const auto& [key, value] : m_pending) {
        if (value.isValid())
            m_values.insert(key, value);
        else
            m_values.remove(key);
    }
}

QVariant VQUserDefaults::storedValue(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    refreshLocked();
    return m_values.value(key);
}

QVariant VQUserDefaults::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    refreshLocked();
    const auto it = m_values.constFind(key);
    if (it != m_values.cend())
        return *it;
    return m_registered.value(key);
}

// Registered lists count as well, because the lookup goes through value(). A list such as ["a", 3]
// gives nothing rather than just its texts.
std::optional<QStringList> VQUserDefaults::stringList(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList texts;
    for (const QVariant& element : stored.toList()) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

QVariantMap VQUserDefaults::values(const QStringList& keys) const
{
    // One lock and one refresh serve all the keys; calling value() for each could mix two states
    // of the file.
    QMutexLocker lock(&m_mutex);
    refreshLocked();
    QVariantMap found;
    for (const QString& key : keys) {
        const auto it = m_values.constFind(key);
        if (it != m_values.cend())
            found.insert(key, *it);
        else if (m_registered.contains(key))
            found.insert(key, m_registered.value(key));
    }
    return found;
}

bool VQUserDefaults::setValues(const QVariantMap& values)
{
    // All values are checked before any is applied, so one unsuitable value leaves the store
    // unchanged.
    for (const QVariant& value : values) {
        if (value.isValid() && !isStorable(value))
            return false;
    }
    QMutexLocker lock(&m_mutex);
    refreshLocked();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QVariant stored = it.value().isValid() ? normalised(it.value()) : QVariant();
        // Recording the change here is essential: writePendingLocked() reloads m_values from the
        // file, and a change held only there would be lost.
        m_pending[it.key()] = stored;
        if (stored.isValid())
            m_values.insert(it.key(), stored);
        else
            m_values.remove(it.key());
    }
    return writePendingLocked();
}

// With {a: 1, b: 2} expected and {a: 1, b: 3} stored, neither key is removed. An empty expected
// gives false without touching the file.
bool VQUserDefaults::removeIfEqual(const QVariantMap& expected)
{
    if (expected.isEmpty())
        return false;
    QMutexLocker lock(&m_mutex);
    bool removed = false;
    // The comparison runs inside the callback because only there is the file both locked and
    // freshly read.
    const bool written = writePendingLocked([&] {
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const auto found = m_values.constFind(it.key());
            // Leaves only the callback; removed stays false, and other pending changes are still
            // written.
            if (found == m_values.cend() || *found != normalised(it.value()))
                return;
        }
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            m_pending[it.key()] = QVariant();
            m_values.remove(it.key());
        }
        removed = true;
    });
    // If the write fails after a match, the result is false while the removals stay in m_pending.
    return written && removed;
}

bool VQUserDefaults::setValue(const QString& key, const QVariant& value)
{
    if (value.isValid() && !isStorable(value))
        return false;
    QMutexLocker lock(&m_mutex);
    refreshLocked();
    const QVariant stored = value.isValid() ? normalised(value) : QVariant();
    m_pending[key] = stored;
    if (stored.isValid())
        m_values.insert(key, stored);
    else
        m_values.remove(key);
    return writePendingLocked();
}

// Unsuitable values are skipped without notice, and a later call replaces earlier entries for the
// same key.
void VQUserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (isStorable(it.value()))
            m_registered.insert(it.key(), normalised(it.value()));
    }
}

bool VQUserDefaults::synchronize()
{
    QMutexLocker lock(&m_mutex);
    return m_pending.empty() || writePendingLocked();
}

// Every return of false leaves m_pending as it is, so the caller's change is kept for another
// attempt. The lock file is released when the method returns.
bool VQUserDefaults::writePendingLocked(const std::function<void()>& underLock)
{
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // Read, change and write under the lock, so that two processes writing at once each
    // keep the other's keys.
    QLockFile lockFile(m_filePath + QStringLiteral(".lock"));
    // Waits up to 10 seconds with m_mutex held, so other threads using this store wait as well.
    if (!lockFile.tryLock(kLockTimeoutMs))
        return false;
    // Loads without comparing signatures, so whatever was written before the lock was gained is
    // included.
    loadLocked();
    for (const auto& [key, value] : m_pending) {
        if (value.isValid())
            m_values.insert(key, value);
        else
            m_values.remove(key);
    }
    if (underLock)
        underLock();
    // Has to come after underLock, which may have added the only changes there are.
    if (m_pending.empty())
        return true;
    if (m_fileCorrupt && m_signature.exists) {
        // Keep an unreadable file aside rather than writing over what it may hold.
        const QString aside = m_filePath + QStringLiteral(".corrupt");
        // QFile::rename() refuses an existing target, so an earlier file kept aside must go first;
        // only the latest one survives.
        QFile::remove(aside);
        QFile::rename(m_filePath, aside);
    }
    QJsonObject values;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        values.insert(it.key(), encode(it.value()));
    const QJsonObject document{{kFormat, kFormatVersion}, {kValues, values}};

    // Writes to a temporary file that commit() renames into place, so readers see the old content
    // or the new, never half. A failed write makes commit() fail too.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(document).toJson(QJsonDocument::Indented));
    if (!file.commit())
        return false;
    // Taken while the lock is still held; later, it could describe another process's file while
    // m_values holds ours, and refreshLocked() would miss the difference.
    m_signature = currentSignature();
    m_fileCorrupt = false;
    m_pending.clear();
    return true;
}
