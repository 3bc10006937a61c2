// The application's icon in the desktop's tray: an image, one menu and the clicks on it.
// The real one is VQSystemTrayStatusItem; tests use a fake, since headless runs have no
// tray. The status item's controller owns the menu and decides what a click does.
#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>

class QMenu;

class VQStatusItem : public QObject
{
    Q_OBJECT
public:
    enum class Button { left, right };
    using QObject::QObject;

    /// Whether a tray shows the item now (GNOME without an extension has none).
    virtual bool isAvailable() const = 0;
    virtual void setImage(const QIcon& image) = 0;
    virtual void setVisible(bool visible) = 0;
    /// The menu the tray shows on a right click; the caller keeps it.
    virtual void setMenu(QMenu* menu) = 0;
    /// Pops menu up at the item after a left click and returns at once; the menu tells
    /// its dismissal. False where the platform cannot (the menu then comes with a right
    /// click only).
    virtual bool popUpMenu(QMenu* menu) = 0;
    /// The item's place on the screen; empty when the tray does not tell.
    virtual QRect geometry() const = 0;

signals:
    void clicked(VQStatusItem::Button button);
};
