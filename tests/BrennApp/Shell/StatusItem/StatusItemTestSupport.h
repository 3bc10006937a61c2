// Stand-ins for the desktop in the status item's tests: a tray icon that is clicked by
// the test and pops its menu up headless, a notification poster that records offers, and
// a controller wired to them, to a downloads monitor of its own and to a main window.
#pragma once

#include "BrennApp/Shell/Monitors/VQMonitorDownloads.h"
#include "BrennApp/Shell/StatusItem/VQAutoExtractOfferNotifier.h"
#include "BrennApp/Shell/StatusItem/VQStatusItem.h"
#include "BrennApp/Shell/StatusItem/VQStatusItemController.h"

#include <QMenu>
#include <QStringList>
#include <QWidget>

#include <memory>

class FakeStatusItem : public VQStatusItem
{
    Q_OBJECT
public:
    bool available = true;
    /// false: like Wayland, the menu cannot be popped up by the application.
    bool canPopUpMenu = true;
    QIcon image;
    bool visible = false;
    QMenu* menu = nullptr;
    int menuPopUps = 0;
    QRect place{1400, 0, 24, 24};

    bool isAvailable() const override { return available; }
    void setImage(const QIcon& icon) override { image = icon; }
    void setVisible(bool shown) override { visible = shown; }
    void setMenu(QMenu* statusMenu) override { menu = statusMenu; }
    bool popUpMenu(QMenu* statusMenu) override;
    QRect geometry() const override { return place; }

    void click(Button button) { emit clicked(button); }
};

class FakeOfferNotifier : public VQAutoExtractOfferNotifier
{
public:
    bool serviceThere = true;
    QStringList offered;
    std::function<void()> lastExtract;
    std::function<void()> lastUndelivered;
    bool offerAutoExtract(const QString& path, std::function<void()> extract,
                          std::function<void()> undelivered) override
    {
        offered.append(path);
        lastExtract = std::move(extract);
        lastUndelivered = std::move(undelivered);
        return serviceThere;
    }
};

/// A controller over a fake tray and a monitor with short intervals on a folder of the
/// test's own (stored as "DownloadFolder", monitoring off until a test turns it on).
struct StatusItemHarness
{
    StatusItemHarness();
    ~StatusItemHarness();

    QString downloads; // the folder (exists)
    FakeStatusItem item;
    FakeOfferNotifier notifier;
    std::unique_ptr<VQMonitorDownloads> monitor;
    std::unique_ptr<QWidget> mainWindow;
    int openMainWindowCalls = 0;
    int terminateCalls = 0;
    bool loginItemWorks = true;
    QList<bool> loginItemCalls;
    std::unique_ptr<VQStatusItemController> controller;

    /// Waits until the monitor's thread has answered everything asked of it so far.
    void drainMonitor();
    /// Waits until the monitor read its folder and nothing is left settling.
    bool settleMonitor();

private:
    QString m_root;
};
