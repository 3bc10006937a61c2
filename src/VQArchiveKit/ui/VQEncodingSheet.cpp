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

QPointer<QDialog> currentSheet;

// The application's main window: the active one, else the first main window, else the
// first visible window.
QWidget* mainWindow()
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
    return active ? active : firstVisible;
}

} // namespace

QObject* VQEncodingSheet::current()
{
    return currentSheet.data();
}

void VQEncodingSheet::show(const QString& title, const QString& message, const QString& cancelText,
                           const QString& okText, const QList<Item>& items, int selectedIndex,
                           std::function<void(int tag)> finished)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        finished(-1); // a program without widgets cannot ask
        return;
    }
    QWidget* parent = mainWindow();
    auto* sheet = new QDialog(parent);
    sheet->setObjectName(QStringLiteral("VQEncodingSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->setWindowTitle(title);

    auto* icon = new QLabel(sheet);
    const int size = sheet->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, sheet);
    icon->setPixmap(
        sheet->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size, size));
    auto* titleLabel = new QLabel(title, sheet);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    titleLabel->setWordWrap(true);
    auto* messageLabel = new QLabel(message, sheet);
    messageLabel->setWordWrap(true);

    auto* list = new QComboBox(sheet);
    list->setObjectName(QStringLiteral("encodings"));
    list->setFixedSize(250, 24);
    list->setFont(QApplication::font("QMenu"));
    for (const Item& item : items)
        list->addItem(item.title, item.tag);
    if (selectedIndex >= 0 && selectedIndex < list->count())
        list->setCurrentIndex(selectedIndex);

    auto* cancel = new QPushButton(cancelText, sheet);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* ok = new QPushButton(okText, sheet);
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
    auto reply = [answer](int tag) {
        if (auto call = std::exchange(*answer, nullptr))
            call(tag);
    };
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, sheet, &QDialog::accept);
    QObject::connect(sheet, &QDialog::finished, sheet, [reply, list](int result) {
        const bool chosen = result == QDialog::Accepted && list->currentIndex() >= 0;
        reply(chosen ? list->currentData().toInt() : -1);
    });
    QObject::connect(sheet, &QObject::destroyed, [reply] { reply(-1); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, sheet, &QDialog::reject);

    currentSheet = sheet;
    sheet->open();
}
