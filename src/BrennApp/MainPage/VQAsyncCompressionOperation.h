// The creation of one zip archive from task-list items: hands the writing to the
// archive library and passes progress (with the writer's start and no-measure values)
// and the outcome on to the main window on the GUI thread. Nobody cancels it.
#pragma once

#include "VQAsyncOperation.h"
#include "VQFile.h"

#include "VQArchiveKit/VQLAWrapper.h"

#include <QList>
#include <QStringList>

#include <functional>

class VQAsyncCompressionOperation : public VQAsyncOperation
{
public:
    using ProgressBlock = std::function<void(double fraction)>;
    /// (success, cancelled, the written path or an empty list, the library task or null)
    using CompletionBlock = std::function<void(
        bool success, bool cancelled, const QStringList& resultPaths, VQLAWrapper* wrapper)>;

    VQAsyncCompressionOperation(QList<VQFile> compressingFiles, QString path,
                                QString compressionPassword, int compressionLevel,
                                qint64 volumeSize);

    const QList<VQFile>& compressingFiles() const { return m_compressingFiles; }
    const VQLAWrapperPtr& wrapper() const { return m_wrapper; }
    QString path() const { return m_path; }
    int compressionLevel() const { return m_compressionLevel; }
    qint64 volumeSize() const { return m_volumeSize; }

    ProgressBlock compressionProgressBlock;
    CompletionBlock compressionCompletionBlock;

protected:
    void main() override;

private:
    void progressReported(double value);
    void completionReported(bool success, bool cancelled, const QString& path,
                            VQLABaseWrapper* wrapper);

    const QList<VQFile> m_compressingFiles;
    const VQLAWrapperPtr m_wrapper;
    const QString m_path;
    const QString m_compressionPassword;
    const int m_compressionLevel;
    const qint64 m_volumeSize;
    double m_lastProgress = 0.0;
    std::shared_ptr<VQAsyncOperation> m_selfUntilReported;
};
