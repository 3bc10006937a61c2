/*
 * Filters the application's events to carry out four editing shortcuts in line edits itself. Qt
 * first sends a ShortcutOverride, which eventFilter() accepts to keep window shortcuts from taking
 * the key, and then a KeyPress, which performKeyEquivalent() acts on.
 */
#include "VQTextFieldShortcuts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

void VQTextFieldShortcuts::install()
{
    // Repeated calls keep the one filter. A call before the application exists leaves this null,
    // so a later one can still install it.
    static VQTextFieldShortcuts* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new VQTextFieldShortcuts;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

bool VQTextFieldShortcuts::performKeyEquivalent(QLineEdit* field, QKeyEvent* event)
{
    // Only Ctrl alone; with Shift, Alt or Meta the field's standard handling decides.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::ControlModifier)
        return false;
    QWidget* target = field->window() ? field->window()->focusWidget() : nullptr;
    // The focused widget goes first; if it is no line edit, the event is left alone.
    auto* edit = qobject_cast<QLineEdit*>(target ? target : field);
    if (!edit)
        return false;
    switch (event->key()) {
    case Qt::Key_X:
        edit->cut();
        return true;
    case Qt::Key_C:
        edit->copy();
        return true;
    case Qt::Key_V:
        edit->paste();
        return true;
    case Qt::Key_A:
        edit->selectAll();
        return true;
    default:
        return false;
    }
}

bool VQTextFieldShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    // A window's shortcut for the same keys would otherwise win over the field; take the
    // override request, then act on the key press itself.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field)
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = keyEvent->modifiers() & ~Qt::KeypadModifier;
    const int key = keyEvent->key();
    const bool ours = modifiers == Qt::ControlModifier &&
        (key == Qt::Key_X || key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_A);
    if (!ours)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Only claims the key; acting here as well would paste twice.
        event->accept();
        return true;
    }
    // True swallows the key press, so the field does not handle it again.
    return performKeyEquivalent(field, keyEvent);
}
