// An extraction of every entry of a 7z archive, started beside the listing of a pass so
// that the listing does not hold the pass up. VQEngine7z takes it over only where the pass
// would have run the very same extraction; in every other case it is dropped: the program
// ended, its hidden folder removed and every folder made for it removed again.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>

class VQEngine7zProcess;

class VQEngine7zHeadStart
{
public:
    /// Makes destination (where missing) and a fresh hidden folder in it, and starts
    /// program with the arguments made for that folder. None when any step fails: the
    /// pass then goes its usual way, which reports what failed.
    static std::unique_ptr<VQEngine7zHeadStart>
    start(const QString& program, const QString& destination, const QString& staging,
          const std::function<QStringList(const QString& staging)>& arguments);

    /// Drops the run unless it was taken over.
    ~VQEngine7zHeadStart();
    VQEngine7zHeadStart(const VQEngine7zHeadStart&) = delete;
    VQEngine7zHeadStart& operator=(const VQEngine7zHeadStart&) = delete;

    const QString& destination() const { return m_destination; }
    /// The program ends with the thread that started it: only that thread may take it.
    bool startedOnThisThread() const { return m_thread == std::this_thread::get_id(); }
    const QString& staging() const { return m_staging; }
    /// The running program: from now on the caller owns it, the hidden folder and the
    /// destination.
    std::unique_ptr<VQEngine7zProcess> takeOver();

private:
    VQEngine7zHeadStart() = default;
    void drop();

    std::unique_ptr<VQEngine7zProcess> m_process;
    std::thread::id m_thread = std::this_thread::get_id();
    QString m_destination;
    QString m_staging;
    /// Folders made for the run, outermost first.
    QStringList m_madeFolders;
};
