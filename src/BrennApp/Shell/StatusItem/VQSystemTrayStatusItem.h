// The status item on the desktop's tray (StatusNotifierItem or the X11 tray, as Qt
// finds them). Its image is the monochrome "statusBarIcon" drawing.
#pragma once

#include "VQStatusItem.h"

#include <QSystemTrayIcon>

#include <optional>

class VQSystemTrayStatusItem : public VQStatusItem
{
    Q_OBJECT
public:
    explicit VQSystemTrayStatusItem(QObject* parent = nullptr);

    bool isAvailable() const override;
    void setImage(const QIcon& image) override;
    void setVisible(bool visible) override;
    void setMenu(QMenu* menu) override;
    bool popUpMenu(QMenu* menu) override;
    /// The icon's rectangle, else where it was last clicked, else empty.
    QRect geometry() const override;

    /// The drawing "statusBarIcon" at the sizes trays ask for.
    static QIcon statusBarIcon();

private:
    QSystemTrayIcon m_icon;
    std::optional<QPoint> m_lastClickAt;
};
