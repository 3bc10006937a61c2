#include "UnarchiveProgressWindowController.h"

#include "UnarchiveProgressViewController.h"

#include <QVBoxLayout>

UnarchiveProgressWindowController::UnarchiveProgressWindowController(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_content(new UnarchiveProgressViewController)
{
    // The controller is a dialog; here it is the window's content, not a window.
    m_content->setParent(this, Qt::Widget);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
    m_content->show();
}
