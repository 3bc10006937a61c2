#include "VQWorkingFolderJournal.h"

#include "VQFileControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <QtDebug>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String kRecordSuffix(".run");

// The start time of a process in clock ticks after boot (field 22 of /proc/PID/stat):
// with the process number it names one process, even once the number is used again.
QByteArray startTimeOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces and parentheses itself.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return QByteArray();
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

bool isAlive(qint64 pid, const QByteArray& startTime)
{
    return pid > 0 && !startTime.isEmpty() && startTimeOf(pid) == startTime;
}

// Only a hidden working folder of ours, as the runs name them (an extraction's ".VQTemp"
// and a copy's ".VQCopy-" staging folder), and never through a link.
bool isWorkingFolder(const QString& path)
{
    static const QRegularExpression name(QStringLiteral(
        "^(\\.VQTemp[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"
        "|\\.VQCopy-[0-9A-Za-z]{6})$"));
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path ||
        !name.match(QFileInfo(path).fileName()).hasMatch())
        return false;
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid();
}

} // namespace

QString VQWorkingFolderJournal::journalFolder()
{
    const QString temporary = VQFileControl::sharedInstance().tempFilePath();
    return QFileInfo(temporary).absolutePath() + QStringLiteral("/working");
}

QString VQWorkingFolderJournal::add(const QString& folder)
{
    const QString journal = journalFolder();
    QFileInfo info(journal);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        QFile::remove(journal);
    if (!QDir().mkpath(journal))
        return QString();
    ::chmod(QFile::encodeName(journal).constData(), 0700);

    const QString record = journal + QLatin1Char('/') +
        QUuid::createUuid().toString(QUuid::WithoutBraces) + kRecordSuffix;
    const qint64 pid = ::getpid();
    const QByteArray lines =
        QByteArray::number(pid) + '\n' + startTimeOf(pid) + '\n' + folder.toUtf8() + '\n';
    // One write: a program that dies leaves the whole record or none (a record with
    // fewer lines is never acted on). Not synced to the disk: a record is for a run
    // that ends with its program; one the system loses in a crash leaves a hidden
    // working folder behind, no data lost, and syncing cost every run milliseconds.
    QFile file(record);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return QString();
    if (file.write(lines) != lines.size()) {
        file.remove();
        return QString();
    }
    return record;
}

void VQWorkingFolderJournal::drop(const QString& record)
{
    if (!record.isEmpty())
        QFile::remove(record);
}

int VQWorkingFolderJournal::removeAbandonedWorkingFolders()
{
    const QString journal = journalFolder();
    const QStringList records =
        QDir(journal).entryList({QStringLiteral("*") + kRecordSuffix}, QDir::Files);
    int removed = 0;
    for (const QString& name : records) {
        const QString record = journal + QLatin1Char('/') + name;
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        if (lines.size() < 3)
            continue;
        if (isAlive(lines.at(0).toLongLong(), lines.at(1)))
            continue; // that run may still be going
        const QString folder = QString::fromUtf8(lines.at(2));
        if (isWorkingFolder(folder)) {
            qInfo().noquote() << QStringLiteral("Removing the working folder of a run that "
                                                "ended early: %1")
                                     .arg(folder);
            if (!VQFileControl::sharedInstance().deleteFile(folder).isNull())
                continue; // kept for the next start
            ++removed;
        }
        QFile::remove(record);
    }
    return removed;
}
