// A delegate for engine tests that records every question and answers from its fields.
#pragma once

#include "VQArchiveKit/engine/VQEngineEntry.h"
#include "VQArchiveKit/engine/VQEngineError.h"
#include "VQArchiveKit/engine/VQEngineString.h"
#include "VQArchiveKit/engine/VQEngineUnpacker.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

/// Every number the engine ends a pass with.
constexpr VQEngineError::Code kEveryEngineError[] = {
    VQEngineError::None,        VQEngineError::Damaged,       VQEngineError::Input,
    VQEngineError::Output,      VQEngineError::NotAnArchive,  VQEngineError::OutOfMemory,
    VQEngineError::Truncated,   VQEngineError::Checksum,      VQEngineError::UnsafePath,
    VQEngineError::Unsupported, VQEngineError::SpecialFile,   VQEngineError::Unknown,
    VQEngineError::Stopped,     VQEngineError::WrongPassword, VQEngineError::EncryptionUnsupported,
};

// The overloads of engine() are told apart only by their parameters. Overriding some of them would
// hide the others of the base, which the using declaration brings back.
class VQEngineTestDelegate : public VQEngineUnpackerDelegate
{
public:
    using VQEngineUnpackerDelegate::engine;

    // Answers
    QString password;
    // Passed to the engine only when not empty, and before the password itself is returned.
    QString passwordEncoding;
    QString nameEncoding;
    // Left empty, it accepts every entry.
    std::function<bool(const VQEngineEntry&)> accept;
    // Compared with the number of results, so refused entries without a result do not count: 1
    // stops after the first reported entry. A negative value never stops.
    int stopAfterEntries = -1;

    // Records
    int passwordRequests = 0;
    QList<VQEngineString> names;
    QList<QPair<QString, qint32>> results;
    // Filled before accept answers, so refused entries are in it as well.
    QList<VQEngineEntry> offered;
    // Progress of the whole archive from both progress callbacks: byte counts are divided here, so
    // 50 of 200 gives 0.25, while the other callback hands over a ready fraction.
    QList<double> fractions;

    bool engineShouldStopExtraction(VQEngineUnpacker*) override
    {
        return stopAfterEntries >= 0 && results.size() >= stopAfterEntries;
    }
    bool engine(VQEngineUnpacker*, const VQEngineEntry& entry, const QString&) override
    {
        offered.append(entry);
        return accept ? accept(entry) : true;
    }
    void engine(VQEngineUnpacker*, const VQEngineEntry&, qint64, qint64, qint64 done,
                qint64 total) override
    {
        fractions.append(double(done) / double(total));
    }
    void engine(VQEngineUnpacker*, const VQEngineEntry&, double, double total) override
    {
        fractions.append(total);
    }
    void engine(VQEngineUnpacker*, const VQEngineEntry& entry, const QString&,
                qint32 error) override
    {
        results.append({entry.path, error});
    }
    QString engineNeedsPassword(VQEngineUnpacker* engine) override
    {
        ++passwordRequests;
        if (!passwordEncoding.isEmpty())
            engine->setPasswordEncoding(passwordEncoding);
        return password;
    }
    // An empty answer leaves the choice of encoding to the engine.
    QString engine(VQEngineUnpacker*, const VQEngineString& name) override
    {
        names.append(name);
        return nameEncoding;
    }

    // The results without their paths, in the order they were reported.
    QList<qint32> errors() const
    {
        QList<qint32> list;
        for (const auto& result : results)
            list.append(result.second);
        return list;
    }
};
