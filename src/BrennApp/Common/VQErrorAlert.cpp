/*
 * Builds a message box from an error and a list of button titles, and turns the button that closed
 * it into a response number for the completion. The two public functions choose the titles and the
 * escape button, then go through openAlert, which hands the box to VQSheetQueue to be shown.
 */
#include "VQErrorAlert.h"

#include "StringLocalized.h"
#include "VQSendEmail.h"
#include "VQSheetQueue.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

// Opens the alert; the response is the position of the pressed button from 1000 on.
// Escape and closing the window press escapeIndex.
void openAlert(VQError error, QWidget* window, const QStringList& titles, int escapeIndex,
               bool buttonsTakeFocus, VQAlertCompletion completion)
{
    auto* box = new QMessageBox(window);
    box->setIcon(QMessageBox::Critical);
    box->setText(VQErrorMessage(error));
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QList<QAbstractButton*> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        QPushButton* button = box->addButton(
            titles.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (!buttonsTakeFocus)
            button->setFocusPolicy(Qt::NoFocus);
        buttons.append(button);
    }
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box->setEscapeButton(buttons.at(escapeIndex));
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, escapeIndex, completion] {
        // clickedButton() can be none of these buttons, for instance when code closes the box; the
        // escape button then stands in, so the completion gets a valid number. A press of the
        // second button gives index 1 and response 1001.
        qsizetype index = buttons.indexOf(box->clickedButton());
        if (index < 0)
            index = escapeIndex;
        if (completion)
            completion(kAlertFirstButtonReturn + int(index));
    });
    VQSheetQueue::present(window, box);
}

} // namespace

void showErrorAlert(VQError error, QWidget* window, const QUrl& fileURL,
                    VQAlertCompletion completion)
{
    if (!window)
        return;
    if (!completion && fileURL.isEmpty()) {
        openAlert(error, window, {localized("Error.OK")}, 0, false, nullptr);
        return;
    }
    if (!completion) {
        QPointer<QWidget> owner(window);
        // The answer comes after this function has returned, so the window is held by a QPointer,
        // which turns null if the window is destroyed meanwhile.
        completion = [fileURL, owner](int response) {
            if (response == kAlertSecondButtonReturn)
                VQSendEmail::send(fileURL, owner.data());
        };
    }
    openAlert(error, window, {localized("Error.OK"), localized("Error.Email.ContactUS")}, 0, false,
              std::move(completion));
}

void showSimpleErrorAlert(VQError error, QWidget* window, bool showCancel,
                          VQAlertCompletion completion)
{
    if (!window)
        return;
    QStringList titles{localized("Error.OK")};
    if (showCancel)
        titles.append(localized("Error.Cancel"));
    // The last title answers Escape: with Cancel that is index 1 and response 1001, without it OK
    // at index 0 and 1000.
    openAlert(error, window, titles, int(titles.size()) - 1, true, std::move(completion));
}
