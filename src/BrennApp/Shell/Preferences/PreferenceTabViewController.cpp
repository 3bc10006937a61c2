#include "PreferenceTabViewController.h"

#include "PreferenceCompressVC.h"
#include "PreferenceExtractVC.h"
#include "PreferenceGeneralVC.h"
#include "PreferencePasswordVC.h"
#include "PreferencePermissionVC.h"

#include "BrennApp/Common/StringLocalized.h"

#include <QLayout>
#include <QPropertyAnimation>
#include <QTabWidget>
#include <QVBoxLayout>

PreferenceTabViewController::PreferenceTabViewController(PreferenceServices services,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_tabView(new QTabWidget(this))
    , m_generalItem(new PreferenceGeneralVC(std::move(services)))
    , m_extractionItem(new PreferenceExtractVC)
    , m_compressionItem(new PreferenceCompressVC)
    , m_passwordItem(new PreferencePasswordVC)
    , m_permissionItem(new PreferencePermissionVC)
    , m_fitAnimation(nullptr)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabView);
    m_tabView->setDocumentMode(true);
    m_tabView->addTab(m_generalItem, localized("PreferenceTabViewController.generalItem"));
    m_tabView->addTab(m_extractionItem, localized("PreferenceTabViewController.extractionItem"));
    m_tabView->addTab(m_compressionItem, localized("PreferenceTabViewController.compressionItem"));
    m_tabView->addTab(m_passwordItem, localized("PreferenceTabViewController.passwordItem"));
    m_tabView->addTab(m_permissionItem, localized("PreferenceTabViewController.permissionItem"));
    m_shownItem = m_generalItem;
    for (int index = 0; index < tabCount; ++index) {
        PreferenceBaseVC* pane = item(index);
        if (index != generalTab)
            setCountsForSize(pane, false);
        connect(pane, &PreferenceBaseVC::contentHeightChanged, this,
                [this, pane] { growToFit(pane); });
    }
    connect(m_tabView, &QTabWidget::currentChanged, this,
            &PreferenceTabViewController::tabViewDidSelect);
}

void PreferenceTabViewController::setCountsForSize(PreferenceBaseVC* pane, bool counts)
{
    // A page in the background sets no minimum: the window may be smaller than it.
    const QSizePolicy::Policy policy = counts ? QSizePolicy::Preferred : QSizePolicy::Ignored;
    pane->setSizePolicy(policy, policy);
}

PreferenceBaseVC* PreferenceTabViewController::item(int index) const
{
    return qobject_cast<PreferenceBaseVC*>(m_tabView->widget(index));
}

void PreferenceTabViewController::selectTab(int index)
{
    if (index >= 0 && index < tabCount)
        m_tabView->setCurrentIndex(index);
}

void PreferenceTabViewController::windowWillShow()
{
    if (m_windowLaidOut)
        return;
    m_windowLaidOut = true;
    fitWindowToTab(m_tabView->currentIndex(), false);
}

bool PreferenceTabViewController::isFittingWindow() const
{
    return m_fitAnimation && m_fitAnimation->state() == QAbstractAnimation::Running;
}

void PreferenceTabViewController::tabViewDidSelect(int index)
{
    PreferenceBaseVC* selected = item(index);
    if (!selected)
        return;
    if (m_shownItem && m_shownItem != selected) {
        // The tab left keeps its size for its next showing; left while the window is
        // still being fitted to it, it keeps the size it was being fitted to.
        if (window()->isVisible() && !isFittingWindow())
            m_tabViewSizes.insert(m_shownItem, m_shownItem->parentWidget()->size());
        setCountsForSize(m_shownItem, false);
    }
    m_shownItem = selected;
    setCountsForSize(selected, true);
    if (window() != this)
        window()->setWindowTitle(m_tabView->tabText(index));
    fitWindowToTab(index, window()->isVisible());
    emit tabSelected(index);
}

void PreferenceTabViewController::fitWindowToTab(int index, bool animate)
{
    PreferenceBaseVC* selected = item(index);
    QWidget* host = window();
    if (!selected || !host->layout() || !m_windowLaidOut)
        return;
    if (m_fitAnimation)
        m_fitAnimation->stop();
    // The room pages get now (all pages share it), with the new page's minimum in force:
    // the layouts above the page drop the minimum they keep from the page shown before.
    for (QWidget* above = selected->parentWidget(); above && above != host;
         above = above->parentWidget())
        above->updateGeometry();
    host->layout()->activate();
    const QSize room = selected->parentWidget()->size();
    const QSize wanted = m_tabViewSizes.value(selected, selected->preferredContentSize());
    const QSize target = (host->size() + wanted - room).expandedTo(host->minimumSize());
    if (!animate) {
        host->resize(target);
        return;
    }
    // Resizing keeps the window's top left corner: the top edge stays where it was.
    if (!m_fitAnimation) {
        m_fitAnimation = new QPropertyAnimation(host, "size", this);
        m_fitAnimation->setDuration(fitDurationMs);
        m_fitAnimation->setEasingCurve(QEasingCurve::InOutQuad);
        // A text that changed while the window was being fitted may need more room.
        connect(m_fitAnimation, &QAbstractAnimation::finished, this,
                [this] { growToFit(m_shownItem); });
    }
    m_fitAnimation->setStartValue(host->size());
    m_fitAnimation->setEndValue(target);
    m_fitAnimation->start();
}

void PreferenceTabViewController::growToFit(PreferenceBaseVC* pane)
{
    if (!pane || pane != m_shownItem || !m_windowLaidOut || isFittingWindow())
        return;
    const int missing = pane->neededHeight() - pane->height();
    if (missing > 0)
        window()->resize(window()->width(), window()->height() + missing);
}
