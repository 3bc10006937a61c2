// A question that an engine thread puts to the user and waits for. The GUI thread answers
// it once; every other ending (the sheet destroyed, its window gone, its owner closing,
// the application quitting) answers it as a cancel, so that no engine thread waits for ever.
// The library's own questions and the application's windows all ask through it.
#pragma once

#include "VQArchiveKitExport.h"

#include <QMutex>
#include <QSemaphore>

#include <functional>
#include <memory>

class QObject;

class VQARCHIVEKIT_EXPORT VQPendingQuestion : public std::enable_shared_from_this<VQPendingQuestion>
{
public:
    /// A new question, known to the quit hooks; already answered as a cancel when the
    /// application is gone or going away. Any thread.
    static std::shared_ptr<VQPendingQuestion> create();
    ~VQPendingQuestion();
    VQPendingQuestion(const VQPendingQuestion&) = delete;
    VQPendingQuestion& operator=(const VQPendingQuestion&) = delete;

    /// Runs write (which fills the asker's answer cells) and releases the waiter, unless
    /// the question was answered before. Returns whether this call answered it. Any thread.
    bool answer(const std::function<void()>& write = {});
    /// Answers as a cancel (nothing written) and then, when closeSheet, closes the sheet
    /// that asks, if any. Any thread.
    void cancel(bool closeSheet = true);
    bool isAnswered() const;

    /// Blocks the calling thread until the question is answered. Never the GUI thread.
    void wait();

    /// Puts the question to the user and blocks the calling thread until it ends: hops to
    /// the GUI thread once and runs present there, unless the question ended before. present
    /// shows the question's sheet (a dialog) and returns it, or returns nullptr when it can
    /// show none, which answers as a cancel. The sheet answers through answer() when it
    /// finishes; its destruction answers as a cancel, and a cancel from outside (the scope
    /// closed, quitting) rejects it. On the GUI thread, which cannot wait for itself, the
    /// question is answered as a cancel at once.
    void askOnGuiThread(std::function<QObject*()> present);

    /// What closes the asking sheet when the question is cancelled from outside; it runs
    /// on the GUI thread. Set it on the GUI thread.
    void setCloseSheet(std::function<void()> close);

    /// Cancels every question still waiting (the application quits); closeSheets is false
    /// once the windows may be gone. Any thread.
    static void cancelAll(bool closeSheets = true);
    /// Makes quitting (and the end of the application object) cancel the waiting
    /// questions. GUI thread, once the application object exists; later calls do nothing.
    static void installQuitHooks();

private:
    VQPendingQuestion() = default;
    /// Closes the asking sheet, if one is known, on the GUI thread.
    void closeAskingSheet();

    mutable QMutex m_mutex;
    bool m_answered = false;
    bool m_cancelled = false;
    std::function<void()> m_closeSheet;
    QSemaphore m_semaphore;
};

using VQPendingQuestionPtr = std::shared_ptr<VQPendingQuestion>;
