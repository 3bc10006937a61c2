// The wrappers' password questions, asked on their engine threads. The preview wrapper
// gets the saved password of the archive unless it already failed in this window, else
// the password alert on the window while the engine thread waits; a wrong password is
// forgotten at once; what a cancelled question leads to is no verdict on any password.
// Extract all gets a password that opened an entry here, else the extraction password
// sheet.
#include "ArchivePreviewViewController.h"

#include "VQPasswordAlert.h"
#include "VQPasswordView.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Common/VQCoreDataStack.h"
#include "BrennApp/Common/VQErrorAlert.h"
#include "BrennApp/Common/VQManagedObjectContext.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQSheetQueue.h"
#include "BrennApp/Common/VQUtil.h"

#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/VQLAWrapper.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

QString ArchivePreviewViewController::loadPreviewNeedPassword(VQLAPreviewWrapper* wrapper)
{
    const ArchivePreviewFile* file =
        wrapper ? std::any_cast<ArchivePreviewFile>(&wrapper->archiveObject()) : nullptr;
    if (!file)
        return QString(QLatin1String(""));
    {
        QMutexLocker lock(&m_passwordMutex);
        m_isPreviewNeedPassword = true;
    }
    const QString password = askPasswordBlocking(*file, wrapper, VQPasswordAlertPurpose::preview);
    QMutexLocker lock(&m_passwordMutex);
    m_passwordReadFromPreviewLoad = password;
    m_lastPasswordGiven = password;
    return password;
}

bool ArchivePreviewViewController::passwordFailedHere(const QString& password) const
{
    QMutexLocker lock(&m_passwordMutex);
    return m_failedPasswords.contains(password);
}

QString ArchivePreviewViewController::askPasswordBlocking(const ArchivePreviewFile& file,
                                                          VQLABaseWrapper* wrapper,
                                                          VQPasswordAlertPurpose purpose)
{
    // The GUI thread cannot wait for itself.
    if (VQArchiveKit::isMainThread())
        return QString(QLatin1String(""));
    const VQPendingQuestionPtr question = m_questions->ask();
    if (question->isAnswered())
        return QString(QLatin1String(""));

    // The password book is read here, on the waiting thread, not on the GUI thread.
    const std::optional<QString> saved =
        VQPasswordManager::shared().retrievePasswordMatching(file.name(), file.size());
    if (saved && !saved->isEmpty() && !passwordFailedHere(*saved))
        return *saved;

    if (const std::optional<QString> typed = askPasswordAlert(file, purpose, question))
        return *typed;
    {
        QMutexLocker lock(&m_passwordMutex);
        m_passwordQuestionCancelled = true;
    }
    // A cancel stops the entry extraction that asked; a listing goes on without password.
    if (auto* preview = dynamic_cast<VQLAPreviewWrapper*>(wrapper))
        preview->stopExtractSelectedEntries();
    return QString(QLatin1String(""));
}

std::optional<QString>
ArchivePreviewViewController::askPasswordAlert(const ArchivePreviewFile& file,
                                               VQPasswordAlertPurpose purpose,
                                               const VQPendingQuestionPtr& question)
{
    const QStringList candidates = VQPasswordManager::shared().retrievePasswords();
    const auto answer = std::make_shared<AlertAnswer>();
    QPointer<ArchivePreviewViewController> self(this);
    const QString name = file.name();
    const qint64 size = file.size();
    question->askOnGuiThread([self, question, answer, name, size, purpose,
                              candidates]() -> QObject* {
        QWidget* window = self ? VQSheetQueue::windowToAsk(self) : nullptr;
        if (!window)
            return nullptr;
        VQPasswordAlert* alert =
            VQPasswordAlert::passwordAlert(name, size, purpose, candidates, window);
        QPointer<VQPasswordAlert> guard(alert);
        // Every ending finishes the dialog: the buttons, Return, Escape, closing it, and
        // the window's scope closing (which rejects it).
        QObject::connect(alert, &QDialog::finished, alert, [question, answer, guard](int result) {
            const int response =
                result == QDialog::Accepted ? kAlertFirstButtonReturn : kAlertSecondButtonReturn;
            handlePasswordAlertResponse(response, answer.get(), guard, *question);
            if (guard)
                guard->deleteLater();
        });
        VQSheetQueue::present(window, alert);
        return alert;
    });
    if (!answer->confirmed)
        return std::nullopt;
    return answer->password;
}

namespace {
ArchivePreviewViewController::ExtractionPasswordRequester& passwordRequester()
{
    static ArchivePreviewViewController::ExtractionPasswordRequester requester;
    return requester;
}
} // namespace

void ArchivePreviewViewController::setExtractionPasswordRequester(
    ExtractionPasswordRequester requester)
{
    passwordRequester() = std::move(requester);
}

QString ArchivePreviewViewController::unpackerNeedPassword(VQLAWrapper* wrapper)
{
    const ArchivePreviewFile* file =
        wrapper ? std::any_cast<ArchivePreviewFile>(&wrapper->archiveObject()) : nullptr;
    if (!file || VQArchiveKit::isMainThread())
        return QString(QLatin1String(""));
    {
        // Only a password that opened an entry here: one that was reported wrong, or that
        // nothing has tried yet, would end the run without asking anyone.
        QMutexLocker lock(&m_passwordMutex);
        if (m_workingPassword && !m_workingPassword->isEmpty())
            return *m_workingPassword;
    }
    if (const ExtractionPasswordRequester& requester = passwordRequester())
        return requester(*file, wrapper, this, m_questions);
    const VQPendingQuestionPtr question = m_questions->ask();
    if (question->isAnswered())
        return QString(QLatin1String(""));
    return askPasswordAlert(*file, VQPasswordAlertPurpose::extract, question)
        .value_or(QString(QLatin1String("")));
}

void ArchivePreviewViewController::handlePasswordAlertResponse(int response, AlertAnswer* answer,
                                                               VQPasswordAlert* alert,
                                                               VQPendingQuestion& question)
{
    if (response != kAlertFirstButtonReturn) {
        question.answer();
        return;
    }
    const QString typed = alert && alert->accessoryView() ? alert->accessoryView()->password()
                                                          : QString(QLatin1String(""));
    question.answer([&] {
        answer->password = typed;
        answer->confirmed = true;
    });
    VQAnalytics::trackEvent(QStringLiteral("Passwordbook_Extract"));
}

void ArchivePreviewViewController::passwordErrorOnPreviewExtraction(const QString&)
{
    std::optional<QString> failed;
    bool ignored = false;
    {
        QMutexLocker lock(&m_passwordMutex);
        // An empty answer to a cancelled question is no password that failed.
        ignored = m_passwordQuestionCancelled;
        if (!ignored) {
            m_isPreviewPasswordError = true;
            failed = m_lastPasswordGiven;
            if (failed)
                m_failedPasswords.insert(*failed);
            // The wrapper asks again before it uses a password from now on.
            m_lastPasswordGiven.reset();
            m_workingPassword.reset();
            ++m_wrongPasswordReports;
        }
    }
    const ArchivePreviewFile file = m_previewFile.value_or(ArchivePreviewFile());
    if (failed && !failed->isEmpty() && m_previewFile) {
        // A saved password that is wrong is forgotten now, so that the next look asks.
        if (VQCoreDataStack* stack = VQPasswordManager::shared().stack()) {
            const auto context = stack->backgroundContext();
            context->performAndWait([&] {
                const auto item = stack->fetchPasswordItem(file.name(), file.size());
                if (item && item->password() == *failed) {
                    context->deleteObject(item);
                    stack->saveContext();
                }
            });
        }
    }
    QPointer<ArchivePreviewViewController> self(this);
    QMetaObject::invokeMethod(
        qApp,
        [self, ignored] {
            if (!self)
                return;
            // The library emptied the archive's cache folder.
            self->m_cachedEntries.clear();
            if (ignored || self->m_closing)
                return;
            QWidget* window = self->window();
            if (!window || !window->isVisible())
                return;
            auto* box = new QMessageBox(QMessageBox::Critical, QString(),
                                        localized("Error.Password"), QMessageBox::NoButton, window);
            box->setTextFormat(Qt::PlainText);
            box->addButton(localized("Error.OK"), QMessageBox::AcceptRole);
            QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
            VQSheetQueue::present(window, box);
        },
        Qt::QueuedConnection);
}

void ArchivePreviewViewController::updatePasswordBook()
{
    if (!m_previewFile)
        return;
    bool need = false;
    bool error = false;
    QString password;
    {
        QMutexLocker lock(&m_passwordMutex);
        need = m_isPreviewNeedPassword;
        error = m_isPreviewPasswordError;
        password = m_passwordReadFromPreviewLoad.value_or(QString());
    }
    // A wrong password was forgotten when it was reported.
    if (!need || error || password.isEmpty() ||
        !VQUtil::boolForKey(VQSettingsKeys::kRememberUnarchivePassword))
        return;
    const ArchivePreviewFile file = *m_previewFile;
    // The book writes to disk: not on the GUI thread.
    VQArchiveKit::dispatchGlobal([file, password] {
        VQPasswordManager::shared().rememberWorkingPassword(file.url(), file.name(), file.size(),
                                                            password);
    });
}
