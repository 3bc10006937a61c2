// The extraction engine's questions to the main window, asked on the extraction's thread:
// the password (the password sheet), whether to go on after an entry failed (an alert),
// and the count of extracted entries for the row's second line. The engine thread waits
// on a question that every ending answers; the GUI thread never waits for it.
#include "VQViewController.h"

#include "RequestExtractionPassword.h"
#include "VQFileListViewController.h"
#include "VQUnarchiveContinuingLoadable.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQSheetQueue.h"

#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/VQLAWrapper.h"
#include "VQArchiveKit/VQQuestionScope.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

const VQFile* rowOfTask(VQLAWrapper* wrapper)
{
    return wrapper ? std::any_cast<VQFile>(&wrapper->archiveObject()) : nullptr;
}

// The alert that asks whether to go on; the archive's name is shown as it is.
QMessageBox* continueAlert(QWidget* window, const QString& fileName)
{
    auto* box = new QMessageBox(window);
    box->setIcon(QMessageBox::Critical);
    box->setTextFormat(Qt::PlainText);
    box->setText(localized("Extracting.Error.Message"));
    box->setInformativeText(fileName);
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    QPushButton* goOn =
        box->addButton(localized("Extracting.Error.Continue"), QMessageBox::AcceptRole);
    QPushButton* stop = box->addButton(localized("Error.Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(goOn);
    box->setEscapeButton(stop);
    return box;
}

} // namespace

QString VQViewController::unpackerNeedPassword(VQLAWrapper* wrapper)
{
    const VQFile* file = rowOfTask(wrapper);
    // A task the user already stopped has nobody to ask for.
    if (!file || wrapper->isStopRequested() || m_questions->isClosed())
        return QString();
    return requestExtractionPassword(*file, wrapper, this, m_questions);
}

bool VQViewController::unpackerContinueWithError(VQLAWrapper* wrapper)
{
    const VQFile* file = rowOfTask(wrapper);
    if (!file || wrapper->isStop() || VQArchiveKit::isMainThread())
        return false;
    const VQPendingQuestionPtr question = m_questions->ask();
    const auto answer = std::make_shared<bool>(false);
    const QString fileName = file->fileObject.name();
    QPointer<VQViewController> self(this);
    question->askOnGuiThread([self, question, answer, fileName]() -> QObject* {
        QWidget* window = VQSheetQueue::windowToAsk(self);
        if (!window)
            return nullptr;
        QMessageBox* box = continueAlert(window, fileName);
        QObject::connect(box, &QMessageBox::finished, box, [box, question, answer] {
            // The first button is the default one; Escape and closing press the second.
            const bool first = box->clickedButton() && box->clickedButton() == box->defaultButton();
            const int response = first ? kAlertFirstButtonReturn : kAlertSecondButtonReturn;
            VQUnarchiveContinuingLoadable::handleContinueAlertResponse(response, answer, *question);
            box->deleteLater();
        });
        VQSheetQueue::present(window, box);
        return box;
    });
    return *answer;
}

void VQViewController::unpackerDidExtracted(VQLAWrapper* wrapper, qint32 numberOfItemsExtracted,
                                            qint32 numberOfParsedItems)
{
    const VQFile* file = rowOfTask(wrapper);
    if (!file || m_questions->isClosed())
        return;
    const size_t hash = file->fileObject.hash();
    QPointer<VQViewController> self(this);
    auto update = [self, hash, numberOfItemsExtracted, numberOfParsedItems] {
        if (!self)
            return;
        const std::optional<int> row = self->indexOfFile(hash);
        if (!row)
            return;
        const int done = numberOfItemsExtracted - 1;
        const QString text = numberOfParsedItems < 1
            ? localized("VQViewController.extracting.extractedOfUnknownTotalNum").arg(done)
            : localized("VQViewController.extracting.extractedOfKnownTotalNum")
                  .replace(QLatin1String("%CUR%"), QString::number(done))
                  .replace(QLatin1String("%TOT%"), QString::number(numberOfParsedItems));
        self->updateRow(*row, [text](VQFile& f) { f.secondaryProgressText = text; });
    };
    if (VQArchiveKit::isMainThread())
        update();
    else
        QMetaObject::invokeMethod(qApp, update, Qt::QueuedConnection);
}
