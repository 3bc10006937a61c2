#include "VQQuickLookPanel.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {
QPointer<VQQuickLookPanel> shared;
}

VQQuickLookPanel* VQQuickLookPanel::sharedPreviewPanel()
{
    if (!shared)
        shared = new VQQuickLookPanel;
    return shared;
}

bool VQQuickLookPanel::sharedPreviewPanelExists()
{
    return !shared.isNull();
}

VQQuickLookPanel::VQQuickLookPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_view(new VQQuickLookView(this))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(560, 440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view, &VQQuickLookView::titleChanged, this, &QWidget::setWindowTitle);
}

void VQQuickLookPanel::makeKeyAndOrderFront()
{
    show();
    raise();
    activateWindow();
}
