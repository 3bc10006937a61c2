// Tells the application that the user copied something, a moment at which the clipboard
// app may be offered: counts the clipboard's changes and, once per interval at most,
// posts "pasteboardDidChange" on the notification centre. Never reads what was copied.
// Nothing starts it at launch; GUI thread only. It is the control the clipboard-app offer
// stops it through.
#pragma once

#include "BrennApp/Common/VQPasteboardMonitorControl.h"

#include <QObject>

class QClipboard;
class QTimer;

/// Something was copied since the last report; no user information.
inline constexpr char kPasteboardDidChangeNotification[] = "pasteboardDidChange";

class VQPasteboardMonitor : public QObject, public VQPasteboardMonitorControl
{
    Q_OBJECT
public:
    static VQPasteboardMonitor& shared();

    /// intervalMs: how often the change count is looked at; pasteboard: the clipboard
    /// watched (the application's when null).
    explicit VQPasteboardMonitor(int intervalMs = 10000, QClipboard* pasteboard = nullptr,
                                 QObject* parent = nullptr);

    /// Starts looking, unless "enablePasteMonitor" is off; earlier copies are not reported.
    void startMonitor();
    /// Stops for good (until the next start): the promotion's "don't remind me".
    void stopMonitor() override;
    bool isRunning() const override;

    /// One look: posts when the clipboard changed since the start or the last report and
    /// "enablePasteMonitor" is on. Run by the timer.
    void checkChangeCount();

    /// The clipboard's changes seen since this monitor was made.
    quint64 changeCount() const { return m_changeCount; }

private:
    int m_intervalMs;
    QClipboard* m_pasteboard;
    QTimer* m_timer = nullptr;
    quint64 m_changeCount = 0;
    quint64 m_lastChangeCount = 0;
};
