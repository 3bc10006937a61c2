/*
 * Builds a dialog that asks for an encoding and hands the chosen item's tag to a callback.
 * present() picks a parent with mainWindow(), has create() build the dialog and opens it without
 * blocking, so the answer arrives later from the event loop. It comes through the dialog's
 * finished signal, or through destroyed if the dialog goes away unfinished; both share one
 * callback slot, which the first of them empties.
 */
#include "VQEncodingSheet.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Turns null by itself when the dialog is deleted. A newer dialog takes its place even if the
// earlier one still exists.
QPointer<QDialog> currentSheet;

} // namespace

QWidget* VQEncodingSheet::mainWindow()
{
    QWidget* active = QApplication::activeWindow();
    if (qobject_cast<QMainWindow*>(active))
        return active;
    QWidget* firstVisible = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(widget) && !widget->isHidden())
            return widget;
        if (!firstVisible && widget->isWindow() && widget->isVisible() &&
            !qobject_cast<QDialog*>(widget))
            firstVisible = widget;
    }
    // An active window that is no main window, such as a dialog, is used only when the loop found
    // no main window, but it still comes before firstVisible.
    return active ? active : firstVisible;
}

QObject* VQEncodingSheet::current()
{
    return currentSheet.data();
}

QObject* VQEncodingSheet::present(const VQArchiveKit::EncodingQuestion& question,
                                  std::function<void(int tag)> answer)
{
    // Widgets need a QApplication. Without one the callback is dropped uncalled, so a caller must
    // take nullptr as no answer to come.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    QWidget* parent = mainWindow();
    QDialog* sheet = create(parent, question, std::move(answer));
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // open() returns at once, so the caller gets the sheet while it is still waiting for the user.
    sheet->open();
    return sheet;
}

QDialog* VQEncodingSheet::create(QWidget* parent, const VQArchiveKit::EncodingQuestion& question,
                                 std::function<void(int tag)> finished)
{
    auto* sheet = new QDialog(parent);
    sheet->setObjectName(QStringLiteral("VQEncodingSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(question.title);

    auto* icon = new QLabel(sheet);
    const int size = sheet->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, sheet);
    icon->setPixmap(
        sheet->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size, size));
    auto* titleLabel = new QLabel(question.title, sheet);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    titleLabel->setWordWrap(true);
    auto* messageLabel = new QLabel(question.message, sheet);
    messageLabel->setWordWrap(true);

    auto* list = new QComboBox(sheet);
    list->setObjectName(QStringLiteral("encodings"));
    list->setFixedSize(250, 24);
    list->setFont(QApplication::font("QMenu"));
    // The tag is stored as the item's data, so the answer does not depend on the item's position
    // in the list.
    for (const VQArchiveKit::EncodingQuestion::Item& item : question.items)
        list->addItem(item.title, item.tag);
    // An index outside the list leaves the choice the combo box made itself: with three items, -1
    // or 3 keeps the first one selected.
    if (question.selectedIndex >= 0 && question.selectedIndex < list->count())
        list->setCurrentIndex(question.selectedIndex);

    auto* cancel = new QPushButton(question.cancelText, sheet);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* ok = new QPushButton(question.okText, sheet);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);

    auto* text = new QVBoxLayout;
    text->addWidget(titleLabel);
    text->addWidget(messageLabel);
    text->addWidget(list);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(sheet);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // Exactly one answer, whatever ends the sheet.
    auto answer = std::make_shared<std::function<void(int)>>(std::move(finished));
    // Both connections below hold copies of this lambda that share one slot. The slot is emptied
    // before the call, so a callback that itself destroys the sheet cannot cause a second answer.
    auto reply = [answer](int tag) {
        if (auto call = std::exchange(*answer, nullptr))
            call(tag);
    };
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, sheet, &QDialog::accept);
    QObject::connect(sheet, &QDialog::finished, sheet, [reply, list, sheet](int result) {
        // An empty list has the current index -1, so even OK then answers -1.
        const bool chosen = result == QDialog::Accepted && list->currentIndex() >= 0;
        reply(chosen ? list->currentData().toInt() : -1);
        // A sheet that finished while it still waited for its turn was never shown, so
        // closing it would not delete it.
        sheet->deleteLater();
    });
    // By now the dialog's own part of the object is gone, so this lambda touches only the shared
    // slot. After a normal finish the slot is empty and nothing happens.
    QObject::connect(sheet, &QObject::destroyed, [reply] { reply(-1); });

    currentSheet = sheet;
    return sheet;
}
