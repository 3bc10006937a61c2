// Makes Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+A reach the focused widget of a text field's
// window in every single-line text field of the program, also where a window's own
// shortcuts would take them first. The application installs it once at start.
#pragma once

#include <QObject>

class QKeyEvent;
class QLineEdit;

class VQTextFieldShortcuts : public QObject
{
    Q_OBJECT
public:
    /// Installs one filter on the application object (which must exist).
    static void install();

    /// Handles the key event of a text field: true when it was one of the four
    /// shortcuts and the action was sent.
    static bool performKeyEquivalent(QLineEdit* field, QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
