// The questions an engine extraction object asks while it runs, all on the thread that
// called parse() or extract(). Each operation has a default that answers as a delegate
// without it would. The operations named "engine" are told apart by their arguments.
#pragma once

#include "VQArchiveKit/VQArchiveKitExport.h"

#include <QSet>
#include <QString>
#include <QStringList>

class VQEngineEntry;
class VQEngineString;
class VQEngineUnpacker;

/// How a delegate answers "should this entry be extracted" when the answer follows from
/// the entry alone: the engine then applies the rule itself and asks nothing per entry,
/// which spares an engine running in another process a round trip for every entry.
struct VQARCHIVEKIT_EXPORT VQEngineExtractionRule
{
    enum Kind : quint8 {
        /// Ask the delegate about every entry.
        Ask = 0,
        /// Every entry but those with a resource-fork key.
        AllButResourceForks = 1,
        /// Entries without a resource-fork key whose path, or a folder above it, is one
        /// of paths.
        ChosenPaths = 2,
    };
    Kind kind = Ask;
    QStringList paths;

    /// The rule's answer for an entry (Ask: yes, as the delegate without an answer).
    bool allows(const VQEngineEntry& entry) const;

private:
    mutable QSet<QString> m_chosen;
};

class VQARCHIVEKIT_EXPORT VQEngineUnpackerDelegate
{
public:
    virtual ~VQEngineUnpackerDelegate() = default;

    /// Asked before every entry of an extraction; true stops it (result 13).
    virtual bool engineShouldStopExtraction(VQEngineUnpacker* engine);
    /// Asked before every header of a parse; true stops it (result 13).
    virtual bool engineShouldStopParsing(VQEngineUnpacker* engine);

    /// Should this entry be written to the path `to`? Default: yes.
    virtual bool engine(VQEngineUnpacker* engine, const VQEngineEntry& shouldExtractEntry,
                        const QString& to);
    /// Asked once before an extraction: a rule other than Ask answers for the delegate,
    /// and the question above is then not asked for that extraction. Default: Ask.
    virtual VQEngineExtractionRule engineExtractionRule(VQEngineUnpacker* engine);
    /// Exact progress: bytes of the entry done of its size, bytes of the archive done of
    /// the sum of all entries' sizes. Reported only when that sum is known and not 0.
    virtual void engine(VQEngineUnpacker* engine, const VQEngineEntry& progressForEntry,
                        qint64 fileProgress, qint64 of, qint64 totalProgress, qint64 totalOf);
    /// Estimated progress, as fractions, when the archive's size in entries is unknown
    /// (archives read through a compression filter).
    virtual void engine(VQEngineUnpacker* engine, const VQEngineEntry& estimatedProgressForEntry,
                        double fileProgress, double totalProgress);
    /// An entry is done: error 0, or the engine error number it failed with.
    virtual void engine(VQEngineUnpacker* engine, const VQEngineEntry& didExtractEntry,
                        const QString& to, qint32 error);

    /// An encrypted entry needs a password and the engine has none. The answer becomes
    /// the engine's password (set passwordEncoding() on the engine to choose its bytes);
    /// a null or empty answer gives libarchive no password.
    virtual QString engineNeedsPassword(VQEngineUnpacker* engine);

    /// The name of the encoding to read an entry name in, for a name whose bytes are
    /// not UTF-8. Default (and for a null or unknown answer): the engine's guess when
    /// it has one, else UTF-8.
    virtual QString engine(VQEngineUnpacker* engine,
                           const VQEngineString& encodingNameForEntryName);
};
