// The preview wrapper's password questions, asked on its engine thread: the saved
// password of the archive unless it already failed in this window, else the password
// alert on the window while the engine thread waits. A wrong password is forgotten at
// once; what a cancelled question leads to is no verdict on any password.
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
    VQPasswordManager& book = VQPasswordManager::shared();
    const std::optional<QString> saved = book.retrievePasswordMatching(file.name(), file.size());
    if (saved && !saved->isEmpty() && !passwordFailedHere(*saved))
        return *saved;
    const QStringList candidates = book.retrievePasswords();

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

    if (answer->confirmed)
        return answer->password;
    {
        QMutexLocker lock(&m_passwordMutex);
        m_passwordQuestionCancelled = true;
    }
    // A cancel stops the entry extraction that asked; a listing goes on without password.
    if (auto* preview = dynamic_cast<VQLAPreviewWrapper*>(wrapper))
        preview->stopExtractSelectedEntries();
    return QString(QLatin1String(""));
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
