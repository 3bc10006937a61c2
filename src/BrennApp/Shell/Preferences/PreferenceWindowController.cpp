/*
 * Puts the tab view in a top-level window of its own that fills it edge to edge, and closes on the
 * platform's close shortcut or on Escape. The first show goes to the tab view before the base
 * class sees it.
 */
#include "PreferenceWindowController.h"

#include "PreferenceTabViewController.h"

#include "BrennApp/Common/StringLocalized.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QVBoxLayout>

PreferenceWindowController::PreferenceWindowController(PreferenceServices services, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_tabViewController(new PreferenceTabViewController(std::move(services), this))
{
    setWindowTitle(localized("PreferenceTabViewController.Window.title"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabViewController);
    auto* close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    adjustSize();
}

void PreferenceWindowController::showEvent(QShowEvent* event)
{
    // Sent once the pages are laid out and before the window appears on screen.
    m_tabViewController->windowWillShow();
    QWidget::showEvent(event);
}

void PreferenceWindowController::showWindow(int tab)
{
    // Chosen before show(), so a hidden window takes the tab's size at once instead of animating
    // to it. An index outside 0 to 4 changes nothing.
    m_tabViewController->selectTab(tab);
    show();
    raise();
    activateWindow();
}

void PreferenceWindowController::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
