// What the promotions' tests share: fakes of the file-manager set-up and the pasteboard
// monitor, desktop entries of stub applications in the private data folder, the
// addresses the promotions use, and pictures for people to look at.
#pragma once

#include "BrennApp/Common/VQFileManagerMenus.h"
#include "BrennApp/Common/VQPasteboardMonitorControl.h"
#include "BrennApp/Promotions/VQPromotionLinks.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace VQPromotionsTest {

/// Every scheme a promotion could hand to the desktop, so that nothing reaches it.
QStringList caughtSchemes();

/// The promotions' addresses as the tests use them (every offer configured).
VQPromotionLinks links();

class FakeFileManagerMenus : public VQFileManagerMenus
{
public:
    int calls = 0;
    void install(Done done) override;
    /// Answers the waiting call; false when none waits.
    bool finish(const VQFileManagerMenusResult& result);

private:
    Done m_done;
};

class FakePasteboardMonitor : public VQPasteboardMonitorControl
{
public:
    bool running = true;
    int stops = 0;
    void stopMonitor() override
    {
        ++stops;
        running = false;
    }
    bool isRunning() const override { return running; }
};

/// Writes "<id>.desktop" into the private applications folder; its Exec runs a stub that
/// writes its arguments, one a line, to recordFile (or, with brokenExec, a program that
/// does not exist). Returns the entry's path.
QString installDesktopEntry(const QString& id, const QString& recordFile, bool brokenExec = false);
void removeDesktopEntry(const QString& id);

/// Saves a picture of widget as test-output/promotions/<name>.png.
void savePicture(QWidget* widget, const QString& name);

} // namespace VQPromotionsTest
