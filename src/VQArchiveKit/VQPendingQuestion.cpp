#include "VQPendingQuestion.h"

#include "VQDispatch.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QThread>

namespace {

// Every question alive, so that quitting can answer those that still wait.
QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<std::weak_ptr<VQPendingQuestion>>& registry()
{
    static QList<std::weak_ptr<VQPendingQuestion>> questions;
    return questions;
}

bool applicationGoingAway()
{
    return !QCoreApplication::instance() || QCoreApplication::closingDown() ||
        VQArchiveKit::isClosingDown();
}

bool onGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

std::shared_ptr<VQPendingQuestion> VQPendingQuestion::create()
{
    std::shared_ptr<VQPendingQuestion> question(new VQPendingQuestion);
    {
        QMutexLocker lock(&registryMutex());
        registry().removeIf([](const std::weak_ptr<VQPendingQuestion>& q) { return q.expired(); });
        registry().append(question);
    }
    if (applicationGoingAway())
        question->cancel();
    return question;
}

VQPendingQuestion::~VQPendingQuestion() = default;

bool VQPendingQuestion::answer(const std::function<void()>& write)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_answered)
            return false;
        if (write)
            write();
        m_answered = true;
    }
    m_semaphore.release();
    return true;
}

void VQPendingQuestion::cancel(bool closeSheet)
{
    if (!answer([this] { m_cancelled = true; }) || !closeSheet)
        return;
    closeAskingSheet();
}

void VQPendingQuestion::closeAskingSheet()
{
    std::function<void()> close;
    {
        QMutexLocker lock(&m_mutex);
        close = std::move(m_closeSheet);
        m_closeSheet = nullptr;
    }
    if (!close)
        return;
    if (onGuiThread()) {
        close();
    } else if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, close, Qt::QueuedConnection);
    }
}

bool VQPendingQuestion::isAnswered() const
{
    QMutexLocker lock(&m_mutex);
    return m_answered;
}

void VQPendingQuestion::wait()
{
    m_semaphore.acquire();
}

void VQPendingQuestion::askOnGuiThread(std::function<QObject*()> present)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || onGuiThread()) {
        cancel(false);
        return;
    }
    if (!isAnswered()) {
        // The question holds itself alive through the queued call: a sheet may still be
        // answering it after the asker has stopped waiting.
        std::shared_ptr<VQPendingQuestion> self = shared_from_this();
        QMetaObject::invokeMethod(
            app,
            [self, present = std::move(present)] {
                installQuitHooks();
                if (self->isAnswered())
                    return;
                QObject* sheet = present ? present() : nullptr;
                if (!sheet) {
                    self->cancel(false);
                    return;
                }
                QObject::connect(sheet, &QObject::destroyed, [self] { self->cancel(false); });
                QPointer<QObject> guard(sheet);
                // Every sheet is a dialog; rejecting it ends it the way Escape does, also
                // while it still waits in its window's queue of sheets.
                self->setCloseSheet([guard] {
                    if (guard)
                        QMetaObject::invokeMethod(guard.data(), "reject", Qt::DirectConnection);
                });
                // Cancelled from another thread while present ran (the scope closed): the
                // sheet it showed still has to go.
                bool cancelled = false;
                {
                    QMutexLocker lock(&self->m_mutex);
                    cancelled = self->m_cancelled;
                }
                if (cancelled)
                    self->closeAskingSheet();
            },
            Qt::QueuedConnection);
    }
    wait();
}

void VQPendingQuestion::setCloseSheet(std::function<void()> close)
{
    QMutexLocker lock(&m_mutex);
    m_closeSheet = std::move(close);
}

void VQPendingQuestion::cancelAll(bool closeSheets)
{
    QList<std::shared_ptr<VQPendingQuestion>> waiting;
    {
        QMutexLocker lock(&registryMutex());
        for (const std::weak_ptr<VQPendingQuestion>& weak : std::as_const(registry())) {
            if (std::shared_ptr<VQPendingQuestion> question = weak.lock())
                waiting.append(question);
        }
    }
    for (const std::shared_ptr<VQPendingQuestion>& question : waiting)
        question->cancel(closeSheets);
}

void VQPendingQuestion::installQuitHooks()
{
    static bool installed = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (installed || !app || !onGuiThread())
        return;
    installed = true;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { cancelAll(); });
    // The application object may also end without its event loop ever quitting; by then
    // no window may be touched, the waiting threads are only released.
    qAddPostRoutine([] { cancelAll(false); });
}
