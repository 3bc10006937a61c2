#include "VQCappedPreviewWrapper.h"

#include <QFile>

#include <sys/stat.h>

void VQCappedPreviewWrapper::watchFiles(const QStringList& paths, qint64 cap)
{
    QMutexLocker lock(&m_watchMutex);
    m_watched = paths;
    m_cap = cap;
    m_capReached = false;
}

void VQCappedPreviewWrapper::stopWatching()
{
    QMutexLocker lock(&m_watchMutex);
    m_watched.clear();
    m_capReached = false;
}

void VQCappedPreviewWrapper::extractSelectedEntries(const QString& path,
                                                    const QList<VQLAArchiveFileItemPtr>& fileItems,
                                                    VQLAPreviewProgressBlock progressBlock,
                                                    VQLAPreviewExtractBlock compeletion)
{
    ++m_extractions;
    VQLAPreviewWrapper::extractSelectedEntries(path, fileItems, std::move(progressBlock),
                                               std::move(compeletion));
}

bool VQCappedPreviewWrapper::engineShouldStopExtraction(VQEngineUnpacker* engine)
{
    {
        QMutexLocker lock(&m_watchMutex);
        for (const QString& path : std::as_const(m_watched)) {
            // The size on disk counts what was written; a header may say anything.
            struct stat st;
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_size > m_cap) {
                m_capReached = true;
                m_watched.clear();
                stopExtractSelectedEntries();
                break;
            }
        }
    }
    return VQLAPreviewWrapper::engineShouldStopExtraction(engine);
}
