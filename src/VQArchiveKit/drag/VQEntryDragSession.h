// One drag of archive entries out of a window. The drop target reads export copies: hard
// links of the entries' cached files (copies where links cannot be made) in a folder of
// their own, "drag-XXXXXX" in the program's private temporary folder, under the entries'
// own names. They are kept until the next start, since a target may still be copying long
// after the drag ended and after the window (and its cache) went. The session also offers
// the drag-extract object that a file manager may call to have the entries delivered
// straight into its folder. The preview window and the previewer companion make one per
// drag, on the GUI thread.
#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class VQDndExtractObject;

class VQEntryDragSession : public QObject, public std::enable_shared_from_this<VQEntryDragSession>
{
    Q_OBJECT
public:
    /// A drag of entries with these names (their last path components), in this order.
    static std::shared_ptr<VQEntryDragSession> create(const QStringList& names);
    ~VQEntryDragSession() override;

    QStringList names() const { return m_names; }

    /// Puts the export copy of entry index in place from source, its file or folder in the
    /// cache, and returns the copy's path (a null text on failure, the reason in error).
    /// Safe on any thread: a worker calls it, then tells the GUI thread with setExported().
    QString exportCopy(int index, const QString& source, QString* error = nullptr);
    /// The export copy of entry index is at path, or (a null path) the entry cannot be had.
    void setExported(int index, const QString& path);
    /// Where an entry's copy in a cache is: its file or folder, or a null text when it is
    /// not there (any more). Called on a worker.
    using CacheSource = std::function<QString()>;
    /// Makes the export copies of the entries found in a cache, on a worker. The entries
    /// whose copy is gone go to missing (on the GUI thread, before the copies are made, so
    /// that their extraction starts at once), or without it fail; ended runs on the GUI
    /// thread once every copy is made. Call it on the GUI thread.
    void exportFromCache(const QList<std::pair<int, CacheSource>>& entries,
                         std::function<void(const QList<int>&)> missing,
                         std::function<void()> ended);
    /// Makes the copies of a window's drag: the entries that cached() finds whole in its
    /// cache through fromCache (a call of exportFromCache), the others through extract,
    /// which also takes the cached ones whose copy went missing meanwhile, in one run.
    /// Both are the window's own and called only while owner lives; once it is gone,
    /// what is left fails. Call it on the GUI thread.
    using FromCache =
        std::function<void(const QList<int>&, std::function<void(const QList<int>&)> missing)>;
    using Extract = std::function<void(const QList<int>&)>;
    void startExports(const std::function<bool(int)>& cached, QObject* owner,
                      const FromCache& fromCache, const Extract& extract);
    /// Every entry is exported or has failed.
    bool isReady() const { return m_settled == m_names.size(); }
    /// The export copies that exist, in the drag's order; none until isReady(). Once ready
    /// the list never changes, however often it is asked for.
    QList<QUrl> urls() const;
    /// The folder of the export copies; a null text until the first copy is made.
    QString exportFolder() const;

    /// The drag's data: the URLs (text/uri-list, and as text) once ready, and the
    /// drag-extract formats when offerDndExtract() succeeded. The drag takes it.
    QMimeData* makeMimeData();

    /// Asked on the GUI thread to deliver the entries into an existing folder, for a
    /// drag-extract call that passed every check; says whether it took the task (false
    /// once the window is gone). The object keeps it (and what it holds, the session too)
    /// until it goes, a minute after dragEnded(), or with the application.
    using Deliver = std::function<bool(const QString& folder)>;
    /// Offers the drag-extract object on the session bus at a path of its own; false when
    /// there is no session bus.
    bool offerDndExtract(Deliver deliver);
    /// The session bus's name of this process and the object's path; empty when not
    /// offered.
    QString dndExtractService() const { return m_dndService; }
    QString dndExtractPath() const { return m_dndPath; }
    VQDndExtractObject* dndExtractObject() const;

    /// The drag has ended: the drag-extract object goes away 60 s later.
    void dragEnded();

    /// A drop target asked for the files; tells askedTooEarly() when they are not ready.
    void noteAsked() const;

signals:
    /// Every entry is exported or has failed.
    void ready();
    /// A drop target asked for the files before they were ready, and got none.
    void askedTooEarly();

private:
    explicit VQEntryDragSession(const QStringList& names);

    QStringList m_names;
    QList<std::optional<QString>> m_exported; // per entry: unsettled, or the copy (null: failed)
    qsizetype m_settled = 0;
    mutable bool m_toldTooEarly = false;
    mutable QMutex m_folderMutex;
    QString m_exportFolder; // under m_folderMutex
    QString m_dndService;
    QString m_dndPath;
    QPointer<VQDndExtractObject> m_dndObject;
    bool m_ended = false;
};
