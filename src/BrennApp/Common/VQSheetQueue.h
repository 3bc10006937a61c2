// Sheets of a window, one at a time: a dialog presented while another sheet of the same
// window is open waits until that one has finished, so that sheets never stack. Every
// window-modal dialog of the application is opened through it (with open(), never exec()).
#pragma once

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>

class VQSheetQueue : public QObject
{
    Q_OBJECT
public:
    /// Opens sheet window-modally on the window of host now, or after the sheets before it
    /// have finished. Without a host the dialog opens at once on its own. GUI thread only.
    static void present(QWidget* host, QDialog* sheet);

    /// A sheet with this property true (a progress sheet) holds back only sheets like it:
    /// any other sheet presented while it is on top opens above it at once, since the task
    /// it shows may be waiting for that very question.
    static constexpr const char* yieldsProperty = "VQSheetQueue.yields";

    /// The window of host that a question from a task may be put on: host's window when it
    /// is shown (brought back when minimised, since a task waits for the answer), nullptr
    /// when host is gone or its window hidden. GUI thread only.
    static QWidget* windowToAsk(QWidget* host);

    /// Whether a sheet of host's window is open or waiting.
    static bool hasSheet(QWidget* host);
    /// Whether any window of the application shows a sheet or a modal dialog.
    static bool anySheetOpen();

private:
    explicit VQSheetQueue(QWidget* window);
    static VQSheetQueue* queueFor(QWidget* window, bool create);
    void enqueue(QDialog* sheet);
    void showNext();

    bool topYields() const;

    // Held as objects: a sheet is looked at while it is being destroyed, when it is no
    // dialog any more. The open sheets, the newest last: more than one only above a sheet
    // that yields.
    QList<QPointer<QObject>> m_open;
    QList<QPointer<QObject>> m_waiting;
};
