// The helper program's side of a pass: reads the request from its socket, runs the pass
// with the engine in this process, and answers as the application's delegate would by
// asking it over the socket. Stop requests are read between entries.
#pragma once

#include "VQArchiveKit/engine/VQEngineProtocol.h"
#include "VQArchiveKit/engine/VQEngineUnpackerDelegate.h"

#include <chrono>
#include <memory>

class VQEngineUnpacker;

class VQEngineHelperServer : public VQEngineUnpackerDelegate
{
public:
    explicit VQEngineHelperServer(int socket);
    /// Serves the requests of one unpacker; the program's exit status.
    int serve();

    bool engineShouldStopExtraction(VQEngineUnpacker* engine) override;
    bool engineShouldStopParsing(VQEngineUnpacker* engine) override;
    bool engine(VQEngineUnpacker* engine, const VQEngineEntry& shouldExtractEntry,
                const QString& to) override;
    void engine(VQEngineUnpacker* engine, const VQEngineEntry& progressForEntry,
                qint64 fileProgress, qint64 of, qint64 totalProgress, qint64 totalOf) override;
    void engine(VQEngineUnpacker* engine, const VQEngineEntry& estimatedProgressForEntry,
                double fileProgress, double totalProgress) override;
    void engine(VQEngineUnpacker* engine, const VQEngineEntry& didExtractEntry, const QString& to,
                qint32 error) override;
    QString engineNeedsPassword(VQEngineUnpacker* engine) override;
    QString engine(VQEngineUnpacker* engine,
                   const VQEngineString& encodingNameForEntryName) override;

private:
    qint32 runPass(VQEngineUnpacker& unpacker, quint8 operation, VQEngineProtocol::RunState& state);
    /// Sends a frame; a notice (no answer awaited) may wait in a buffer for a moment, so
    /// that a listing of many entries takes few writes.
    void send(VQEngineProtocol::Frame type, const QByteArray& payload = {}, bool notice = false);
    /// The same, with the payload written in place.
    void send(VQEngineProtocol::Frame type,
              const std::function<void(VQEngineProtocol::Writer&)>& fill, bool notice);
    void flushIfDue(bool notice);
    void flush();
    /// Waits for the answer of the given type (noting a stop that comes first).
    QByteArray awaitAnswer(VQEngineProtocol::Frame type);
    void readStops();
    void testHook(const VQEngineEntry& entry);

    int m_socket;
    VQEngineProtocol::FrameReader m_reader;
    bool m_stop = false;
    bool m_listing = false;
    VQEngineExtractionRule m_rule;
    QByteArray m_out;
    std::chrono::steady_clock::time_point m_flushed;
    std::chrono::steady_clock::time_point m_stopsRead;
};
