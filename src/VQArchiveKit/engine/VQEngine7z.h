// The engine for 7z archives (and 7z volume sets): 7-Zip's program lists and writes,
// this class asks the unpacker's delegate the same questions as the libarchive engine,
// feeds the program its password on standard input, and applies the engine's safety
// rules to what the program wrote before anything leaves the hidden working folder.
// VQEngineUnpacker hands its passes to it for the archives that handles() takes.
#pragma once

#include "VQArchiveKit/VQArchiveKitExport.h"
#include "VQEngine7zListing.h"
#include "VQEngineEntry.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class VQEngine7zHeadStart;
class VQEngine7zOutput;
class VQEngine7zProcess;
class VQEngineUnpacker;

class VQEngine7z
{
public:
    /// What unpackers on the same archive share: the last good listing.
    struct Shared
    {
        QMutex mutex;
        std::shared_ptr<const VQEngine7zListing> listing;
        /// The password with which the encrypted names could not be read (null: none).
        QString failedPassword;
    };

    /// The program, or an empty text when it is not installed.
    static QString program();
    /// Tests point this at another file (or at nothing, for a machine without 7-Zip);
    /// an empty text goes back to the installed program.
    VQARCHIVEKIT_EXPORT static void setProgramForTesting(const QString& path);
    /// Whether this engine reads the archive: it starts like a 7z archive and the
    /// program is there.
    static bool handles(const QStringList& files);

    VQEngine7z(VQEngineUnpacker& unpacker, std::shared_ptr<Shared> shared);

    struct Counts
    {
        qint32 entries = 0;
        qint64 size = 0;
    };
    /// Lists the archive (asking for the password where its names are encrypted). Where
    /// an extraction of everything is likely to follow, it starts beside the listing and
    /// waits in the unpacker for extract().
    qint32 parse(Counts* counts);
    /// Extracts the entries the delegate accepts into the unpacker's destination.
    /// extracted counts the entries done without error as the pass goes.
    qint32 extract(std::atomic<qint32>* extracted, Counts* counts);

private:
    struct Run;
    struct Pass;

    qint32 list(std::shared_ptr<const VQEngine7zListing>* listing, bool parsing,
                std::unique_ptr<VQEngine7zHeadStart>* headStart = nullptr);
    void reportUnreadableNames();
    qint32 runProgram(const QStringList& arguments, Run& run);
    qint32 driveProgram(VQEngine7zProcess& process, Run& run);
    bool answerPrompt(Run& run);
    bool shouldStop(bool parsing) const;
    std::vector<VQEngineEntry> records(const VQEngine7zListing& listing) const;

    // Extract
    static QStringList extractSwitches(const QString& staging);
    static QString newStaging(const QString& destination);
    std::unique_ptr<VQEngine7zHeadStart> startHeadStart();
    bool keepsHeadStart(const Pass& pass, qsizetype accepted, qsizetype candidates,
                        const VQEngine7zHeadStart& headStart) const;
    qint32 runExtraction(Pass& pass, std::unique_ptr<VQEngine7zHeadStart>& headStart);
    void handleMessage(Pass& pass, const QString& subject, qint32 error);
    void reportEntry(Pass& pass, qsizetype index, qint32 error);
    void reportProgress(Pass& pass, int percent, const QString& name);
    qint32 land(Pass& pass);
    void checkTree(Pass& pass, const QString& relative, const QString& listedRelative);
    qint32 moveInto(const QString& from, const QString& to);
    qsizetype indexForSubject(const Pass& pass, const QString& subject) const;

    VQEngineUnpacker& m_unpacker;
    std::shared_ptr<Shared> m_shared;
};
