// The clipboard-app offer that the tray popup shows after the user copied something: two
// titles, the text, a "don't remind me" box, a download button and a close button. The
// popup's owner connects closePopoverRequested() to its close; the pasteboard monitor is
// reached through its control (the shell's, or a fake in tests).
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class VQPasteboardMonitorControl;

class PromoteBrennClipViewController : public QWidget
{
    Q_OBJECT
public:
    /// monitor is not owned and must outlive the controller.
    explicit PromoteBrennClipViewController(VQPasteboardMonitorControl& monitor,
                                            QWidget* parent = nullptr);

    /// Whether the build names the clipboard application's store page; without one the
    /// offer has nothing to lead to and is not shown.
    static bool isAvailable();

    QLabel* lblTitle1() const { return m_lblTitle1; }
    QLabel* lblTitle2() const { return m_lblTitle2; }
    QLabel* lblDesc() const { return m_lblDesc; }
    QCheckBox* btnNotRemind() const { return m_btnNotRemind; }
    QPushButton* btnDowload() const { return m_btnDowload; }
    QToolButton* btnClose() const { return m_btnClose; }

    void setupUI();
    /// Closes the popup; the monitor keeps running.
    void clickClose();
    /// Opens the store page, stops the monitor for this run and closes the popup.
    void clickDownload();
    /// Stores "enablePasteMonitor" as the opposite of the box; a ticked box also stops the
    /// monitor. Closes the popup either way.
    void clickNotRemind();

signals:
    void closePopoverRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    VQPasteboardMonitorControl& m_monitor;
    QLabel* m_lblTitle1;
    QLabel* m_lblTitle2;
    QLabel* m_lblDesc;
    QCheckBox* m_btnNotRemind;
    QPushButton* m_btnDowload;
    QToolButton* m_btnClose;
};
