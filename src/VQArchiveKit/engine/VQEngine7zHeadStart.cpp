#include "VQEngine7zHeadStart.h"

#include "VQEngine7zProcess.h"

#include "VQArchiveKit/VQFileControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<VQEngine7zHeadStart>
VQEngine7zHeadStart::start(const QString& program, const QString& destination,
                           const QString& staging,
                           const std::function<QStringList(const QString& staging)>& arguments)
{
    if (program.isEmpty() || destination.isEmpty() || staging.isEmpty())
        return nullptr;
    std::unique_ptr<VQEngine7zHeadStart> run(new VQEngine7zHeadStart);
    run->m_destination = destination;
    // Only folders that are not there yet are made, so that dropping the run can take
    // exactly those away again.
    QStringList missing;
    for (QString folder = destination; !folder.isEmpty() && !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString& folder : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0)
            return nullptr; // the folders made so far go with the run
        run->m_madeFolders.append(folder);
    }
    if (!QFileInfo(destination).isDir())
        return nullptr;
    if (::mkdir(QFile::encodeName(staging).constData(), 0700) != 0)
        return nullptr;
    run->m_staging = staging;
    run->m_process = std::make_unique<VQEngine7zProcess>();
    if (!run->m_process->start(program, arguments(staging)))
        return nullptr;
    return run;
}

VQEngine7zHeadStart::~VQEngine7zHeadStart()
{
    drop();
}

std::unique_ptr<VQEngine7zProcess> VQEngine7zHeadStart::takeOver()
{
    m_staging.clear();
    m_madeFolders.clear();
    return std::move(m_process);
}

void VQEngine7zHeadStart::drop()
{
    // The program first: nothing may be written into the folder once it is gone. One
    // that waits for a password ends at the end of its input, not at the signal.
    if (m_process) {
        m_process->closeInput();
        m_process->stop();
    }
    m_process.reset();
    if (!m_staging.isEmpty())
        VQFileControl::sharedInstance().deleteFile(m_staging);
    // Innermost first; a folder something else has meanwhile put a file in stays.
    for (auto folder = m_madeFolders.crbegin(); folder != m_madeFolders.crend(); ++folder)
        ::rmdir(QFile::encodeName(*folder).constData());
    m_staging.clear();
    m_madeFolders.clear();
}
