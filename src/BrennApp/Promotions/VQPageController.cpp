/*
 * Shows the tutorial pages one at a time, with two arrow buttons and the Left and Right keys to
 * move between them. m_tutorialPages, m_arrangedObjects and m_pages run in parallel by index: the
 * page, the same page as a QVariant, and its widget, which stays null until the page is first
 * selected. Each move goes through setSelectedIndex(), which limits the index, gets the widget
 * from pageAt() and has didTransitionToObject() update the arrows.
 */
#include "VQPageController.h"

#include "EnableContextMenuViewController.h"
#include "OpenWithViewController.h"

#include "BrennApp/Common/StringLocalized.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>

VQPageController::VQPageController(VQFileManagerMenus& menus, QWidget* parent)
    : QWidget(parent)
    , m_menus(menus)
    , m_tutorialPages(VQTutorialsCases::allCases())
    , m_btnLeft(new QToolButton(this))
    , m_btnRight(new QToolButton(this))
    , m_stack(new QStackedWidget(this))
{
    for (VQTutorials page : std::as_const(m_tutorialPages)) {
        m_arrangedObjects.append(QVariant::fromValue(page));
        m_pages.append(nullptr);
    }

    for (auto [button, arrow, key] :
         {std::tuple{m_btnLeft, QStyle::SP_ArrowBack, "Welcome.Pager.previous"},
          std::tuple{m_btnRight, QStyle::SP_ArrowForward, "Welcome.Pager.next"}}) {
        button->setIcon(style()->standardIcon(arrow));
        button->setAutoRaise(true);
        button->setIconSize(QSize(24, 24));
        button->setFixedSize(40, 40);
        button->setToolTip(localized(key));
        button->setAccessibleName(localized(key));
        // The arrows take focus by Tab but not by a click, so clicking one leaves the focus where
        // it was.
        button->setFocusPolicy(Qt::TabFocus);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(m_btnLeft, 0, Qt::AlignVCenter);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_btnRight, 0, Qt::AlignVCenter);

    connect(m_btnLeft, &QToolButton::clicked, this, &VQPageController::navigateBack);
    connect(m_btnRight, &QToolButton::clicked, this, &VQPageController::navigateForward);

    // Shortcuts, not key presses: the page's button would take the arrow keys for itself.
    for (auto [key, step] : {std::pair{Qt::Key_Left, &VQPageController::navigateBack},
                             std::pair{Qt::Key_Right, &VQPageController::navigateForward}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // The keys work while the focus is on this widget or inside it, not elsewhere in the
        // window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, step);
    }
    // Starting from -1 keeps the first selection from counting as a move, so transitioned() is not
    // emitted during construction.
    m_selectedIndex = -1;
    setSelectedIndex(0);
}

QWidget* VQPageController::selectedViewController() const
{
    return m_pages.at(m_selectedIndex);
}

QString VQPageController::identifierForObject(const QVariant& object)
{
    // Only a page itself: a text that merely names one is no page.
    if (object.metaType() != QMetaType::fromType<VQTutorials>())
        return QString();
    return VQTutorialsCases::rawValue(object.value<VQTutorials>());
}

// Makes a new widget without a parent on each call and leaves it to the caller; an unknown
// identifier gives null.
QWidget* VQPageController::viewControllerForIdentifier(const QString& identifier)
{
    const std::optional<VQTutorials> page = VQTutorialsCases::fromRawValue(identifier);
    if (!page)
        return nullptr;
    QWidget* made = nullptr;
    // A page added to VQTutorials needs a case here, because made is used below without a null
    // test.
    switch (*page) {
    case VQTutorials::finderExtension:
        made = new EnableContextMenuViewController(m_menus);
        break;
    case VQTutorials::openWith:
        made = new OpenWithViewController;
        break;
    }
    made->setObjectName(identifier);
    return made;
}

QWidget* VQPageController::pageAt(int index)
{
    if (!m_pages.at(index)) {
        QWidget* page =
            viewControllerForIdentifier(identifierForObject(m_arrangedObjects.at(index)));
        // Adding the page hands its ownership to the stack; m_pages only remembers where it is.
        m_stack->addWidget(page);
        m_pages[index] = page;
    }
    return m_pages.at(index);
}

void VQPageController::setSelectedIndex(int index)
{
    // With two pages, a step forward from index 1 asks for 2 and is held at 1, so moved is false
    // and no signal goes out. The page is still set up again, which does no harm.
    index = qBound(0, index, int(m_tutorialPages.size()) - 1);
    const bool moved = m_selectedIndex >= 0 && index != m_selectedIndex;
    m_selectedIndex = index;
    QWidget* page = pageAt(index);
    m_stack->setCurrentWidget(page);
    // Return presses the button of the page now shown (each page has one).
    if (auto* button = page->findChild<QPushButton*>())
        button->setDefault(true);
    didTransitionToObject(m_arrangedObjects.at(index));
    if (moved)
        emit transitioned(m_tutorialPages.at(index));
}

void VQPageController::navigateBack()
{
    setSelectedIndex(m_selectedIndex - 1);
}

void VQPageController::navigateForward()
{
    setSelectedIndex(m_selectedIndex + 1);
}

void VQPageController::didTransitionToObject(const QVariant& object)
{
    const std::optional<VQTutorials> page =
        VQTutorialsCases::fromRawValue(identifierForObject(object));
    if (!page)
        return;
    const bool first = *page == m_tutorialPages.first();
    const bool last = *page == m_tutorialPages.last();
    // Keyboard focus must not stay on an arrow that just went off.
    const bool leftHadFocus = m_btnLeft->hasFocus();
    const bool rightHadFocus = m_btnRight->hasFocus();
    m_btnLeft->setEnabled(!first);
    m_btnRight->setEnabled(!last);
    // The focus goes to the opposite arrow: on reaching the last page with the right arrow
    // focused, the left one gets it.
    if ((leftHadFocus && first) || (rightHadFocus && last))
        (first ? m_btnRight : m_btnLeft)->setFocus(Qt::TabFocusReason);
}
