#include "VQPasteboardMonitor.h"

#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQSettingsKeys.h"
#include "BrennApp/Common/VQUtil.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

VQPasteboardMonitor& VQPasteboardMonitor::shared()
{
    static VQPasteboardMonitor* const monitor = new VQPasteboardMonitor(10000, nullptr, qApp);
    return *monitor;
}

VQPasteboardMonitor::VQPasteboardMonitor(int intervalMs, QClipboard* pasteboard, QObject* parent)
    : QObject(parent)
    , m_intervalMs(std::max(1, intervalMs))
    , m_pasteboard(pasteboard ? pasteboard : QGuiApplication::clipboard())
{
    // The clipboard has no change count of its own: each change it reports counts one.
    // Only the clipboard proper; a mouse selection is no copy.
    connect(m_pasteboard, &QClipboard::dataChanged, this, [this] { ++m_changeCount; });
}

void VQPasteboardMonitor::startMonitor()
{
    if (!VQUtil::boolForKey(VQSettingsKeys::enablePasteMonitor))
        return;
    m_lastChangeCount = m_changeCount;
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &VQPasteboardMonitor::checkChangeCount);
    }
    m_timer->start(m_intervalMs);
}

void VQPasteboardMonitor::stopMonitor()
{
    delete m_timer;
    m_timer = nullptr;
}

bool VQPasteboardMonitor::isRunning() const
{
    return m_timer && m_timer->isActive();
}

void VQPasteboardMonitor::checkChangeCount()
{
    // Switched off, the timer goes on, so that switching it on again resumes the reports.
    if (!VQUtil::boolForKey(VQSettingsKeys::enablePasteMonitor))
        return;
    if (m_changeCount == m_lastChangeCount)
        return;
    m_lastChangeCount = m_changeCount;
    VQNotificationCenter::defaultCenter().post(
        QString::fromLatin1(kPasteboardDidChangeNotification));
}
