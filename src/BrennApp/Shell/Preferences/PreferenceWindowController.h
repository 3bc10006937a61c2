// The preferences window: one window around the tabs, made once by the application
// delegate and kept, shown again on every request (the toolbar's Settings and Passwords
// buttons, the menu's Preferences item), each time on the tab asked for. Closing it only
// hides it, so the panes keep their state for the next showing.
#pragma once

#include "PreferenceServices.h"

#include <QWidget>

class PreferenceTabViewController;

class PreferenceWindowController : public QWidget
{
    Q_OBJECT
public:
    explicit PreferenceWindowController(PreferenceServices services = {},
                                        QWidget* parent = nullptr);

    PreferenceTabViewController* tabViewController() const { return m_tabViewController; }

    /// Shows the window in front, on the tab with that index (-1: the tab it shows).
    void showWindow(int tab = -1);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    PreferenceTabViewController* m_tabViewController;
};
