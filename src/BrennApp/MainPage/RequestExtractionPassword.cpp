/*
 * Lets a worker thread wait for the user's answer to a password sheet that is built and shown on
 * the GUI thread. Both sides share one PasswordAnswer: the confirm closure fills it, and the
 * worker reads it once askOnGuiThread() has returned. An empty result can stand for a cancel, a
 * try of the saved notes or a call from the GUI thread.
 */
#include "RequestExtractionPassword.h"

#include "PasswordInputViewController.h"

#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Common/VQSheetQueue.h"

#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/VQLAWrapper.h"

#include <QPointer>
#include <QWidget>

namespace {

// What the sheet answered; a question that ends any other way keeps the cancel.
struct PasswordAnswer
{
    QString password;
    bool isTry = false;
    bool isCancel = true;
};

} // namespace

QString requestExtractionPassword(const VQFile& file, VQLAWrapper* wrapper, QWidget* presenter,
                                  const VQQuestionScopePtr& scope)
{
    // The GUI thread cannot wait for itself.
    if (VQArchiveKit::isMainThread())
        return QString();
    const VQPendingQuestionPtr question = scope ? scope->ask() : VQPendingQuestion::create();
    // Shared ownership keeps the answer alive for the closures as well as for the waiting thread.
    const auto answer = std::make_shared<PasswordAnswer>();
    QPointer<QWidget> host(presenter);
    question->askOnGuiThread([question, answer, host, file]() -> QObject* {
        QWidget* window = VQSheetQueue::windowToAsk(host);
        if (!window)
            return nullptr;
        auto* prompt = new PasswordInputViewController(file, window);
        QPointer<PasswordInputViewController> sheet(prompt);
        prompt->setCancelClosure([question] { question->answer(); });
        prompt->setConfirmClosure([question, answer, sheet] {
            question->answer([&] {
                answer->password = sheet->realPassword();
                answer->isTry = sheet->isTry();
                answer->isCancel = sheet->isCancel();
            });
        });
        // The sheet deletes itself after closing; its closure has run by then, so reading through
        // sheet there still works.
        QObject::connect(prompt, &QDialog::finished, prompt, &QObject::deleteLater);
        VQSheetQueue::present(window, prompt);
        return prompt;
    });

    // Also covers a question that found no window, since nothing then changed the default.
    if (answer->isCancel)
        return QString();
    if (answer->isTry) {
        if (wrapper) {
            // Both flags are set before returning, which lets a try be told from a plain cancel,
            // where this function touches neither.
            wrapper->setIsTry(true);
            wrapper->setIsCancel(true);
        }
        VQAnalytics::trackEvent(QStringLiteral("Passwordbook_Extract"));
        return QString();
    }
    return answer->password;
}
