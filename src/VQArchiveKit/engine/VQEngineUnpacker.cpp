#include "VQEngineUnpacker_p.h"

#include "VQEngine7zHeadStart.h"
#include "VQEngineEncodings.h"
#include "VQEngineInput.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>

#include <cerrno>
#include <unistd.h>

std::shared_ptr<VQEngineUnpacker> VQEngineUnpacker::unpackerForPath(const QString& path,
                                                                    qint32* error)
{
    // The type first: a FIFO is never opened, not even without blocking.
    qint32 refused = VQEngineInput::check(path);
    if (refused == VQEngineError::None) {
        const int fd = VQEngineInput::openRegular(QFile::encodeName(path));
        if (fd >= 0)
            ::close(fd);
        else
            refused = errno == ENXIO ? VQEngineError::SpecialFile : VQEngineError::Input;
    }
    if (error)
        *error = refused;
    if (refused != VQEngineError::None)
        return nullptr;

    auto archive = std::make_shared<Archive>();
    // Absolute from here on: the disk writer changes its thread's working folder, and
    // later volumes of a set are opened while it writes.
    archive->path = QFileInfo(path).absoluteFilePath();
    archive->volumes = VQEngineVolumes::discover(archive->path);
    // 7z archives go to 7-Zip's program where it is installed (it decrypts them and
    // decodes on every core); parse() and extract() hand them to it.
    if (VQEngine7z::handles(archive->volumes.files))
        archive->sevenZip = std::make_shared<VQEngine7z::Shared>();
    return std::shared_ptr<VQEngineUnpacker>(new VQEngineUnpacker(std::move(archive)));
}

VQEngineUnpacker::VQEngineUnpacker(std::shared_ptr<Archive> archive)
    : m_archive(std::move(archive))
{ }

VQEngineUnpacker::~VQEngineUnpacker() = default;

std::shared_ptr<VQEngineUnpacker> VQEngineUnpacker::unpackerOnSameArchive() const
{
    return std::shared_ptr<VQEngineUnpacker>(new VQEngineUnpacker(m_archive));
}

QString VQEngineUnpacker::archivePath() const
{
    return m_archive->path;
}

QStringList VQEngineUnpacker::archiveFiles() const
{
    return m_archive->volumes.files;
}

QStringList VQEngineUnpacker::consumedArchiveFiles() const
{
    return m_consumed;
}

bool VQEngineUnpacker::isVolumeSet() const
{
    return m_archive->volumes.isVolumeSet;
}

bool VQEngineUnpacker::passwordHasEncoding() const
{
    return !m_archive->sevenZip;
}

QString VQEngineUnpacker::password() const
{
    QMutexLocker lock(&m_archive->mutex);
    return m_archive->password;
}

void VQEngineUnpacker::setPassword(const QString& password)
{
    QMutexLocker lock(&m_archive->mutex);
    m_archive->password = password;
}

QString VQEngineUnpacker::passwordEncoding() const
{
    QMutexLocker lock(&m_archive->mutex);
    return m_archive->passwordEncoding;
}

void VQEngineUnpacker::setPasswordEncoding(const QString& name)
{
    QMutexLocker lock(&m_archive->mutex);
    m_archive->passwordEncoding = name.isEmpty() ? QStringLiteral("UTF-8") : name;
}

void VQEngineUnpacker::ensureRarFacts()
{
    std::optional<VQEngineRarHeaders::Facts> facts;
    {
        QMutexLocker lock(&m_archive->mutex);
        facts = m_archive->rar;
    }
    if (!facts) {
        facts = VQEngineRarHeaders::read(m_archive->volumes.files);
        QMutexLocker lock(&m_archive->mutex);
        m_archive->rar = facts;
    }
    // libarchive 3.6 extracts encrypted RAR5 data as if it were plain.
    if (facts->encryptedEntries || facts->encryptedHeaders)
        m_encryptionUnsupported = true;
}

qint32 VQEngineUnpacker::inSet(qint32 error) const
{
    // In a volume set, data that ends early means a volume that is not there.
    if (m_archive->volumes.isVolumeSet && error == VQEngineError::Truncated)
        return VQEngineError::Input;
    return error;
}

std::optional<QByteArray> VQEngineUnpacker::passphrase(Pass& pass)
{
    // libarchive asks again for as long as it gets an answer: one try per entry.
    if (pass.passphraseEntry == pass.entryIndex)
        return std::nullopt;
    pass.passphraseEntry = pass.entryIndex;

    QString text = password();
    if (text.isNull()) {
        text = m_delegate ? m_delegate->engineNeedsPassword(this) : QString();
        setPassword(text.isNull() ? QString(QLatin1String("")) : text);
    }
    if (text.isEmpty())
        return std::nullopt;
    return VQEngineEncodings::encode(text, passwordEncoding());
}
