// The status item's popover: a small window with replaceable content. On X11 it sits
// frameless under the tray icon (or at the pointer when the tray does not say where the
// icon is); on Wayland, where windows cannot place themselves, it is a small dialog.
// Either way it closes when it loses focus, on Escape, or when its content asks.
#pragma once

#include <QPointer>
#include <QWidget>

class VQStatusPopover : public QWidget
{
    Q_OBJECT
public:
    /// The size for content that has none of its own.
    static constexpr QSize kDefaultContentSize{382, 153};

    explicit VQStatusPopover(QWidget* parent = nullptr);

    /// Replaces the content; the popover owns it and deletes the previous one.
    void setContentViewController(QWidget* content);
    QWidget* contentViewController() const { return m_content; }

    /// Sizes the popover to its content and shows it at anchor (the icon's rectangle on
    /// the screen), below it where there is room; at the pointer when anchor is empty.
    /// takeFocus false leaves the keyboard where it is (the user types elsewhere).
    void showRelativeTo(const QRect& anchor, bool takeFocus = true);
    bool isShown() const { return isVisible(); }

    /// The size the content is shown at: the size given to it, else the default.
    static QSize contentSize(const QWidget* content);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool framed() const;

    QPointer<QWidget> m_content;
    QSize m_contentSize = kDefaultContentSize;
    bool m_wasActive = false;
};
