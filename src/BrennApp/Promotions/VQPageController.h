// The welcome window's pager: the tutorial pages one at a time between a left and a right
// arrow. Each page is made on first use and kept, so a page keeps its state while the
// window lives. The arrows (and the Left and Right keys) step through the pages; the left
// arrow is off on the first page, the right one on the last.
#pragma once

#include "VQTutorials.h"

#include <QList>
#include <QVariant>
#include <QWidget>

class QStackedWidget;
class QToolButton;
class VQFileManagerMenus;

class VQPageController : public QWidget
{
    Q_OBJECT
public:
    /// menus: what the first page's button runs (not owned; must outlive the pager).
    explicit VQPageController(VQFileManagerMenus& menus, QWidget* parent = nullptr);

    QToolButton* btnLeft() const { return m_btnLeft; }
    QToolButton* btnRight() const { return m_btnRight; }
    const QList<VQTutorials>& tutorialPages() const { return m_tutorialPages; }
    /// The pages as the pager holds them, each a VQTutorials in a QVariant.
    const QVariantList& arrangedObjects() const { return m_arrangedObjects; }

    int selectedIndex() const { return m_selectedIndex; }
    VQTutorials selectedPage() const { return m_tutorialPages.at(m_selectedIndex); }
    /// The page widget shown now.
    QWidget* selectedViewController() const;

    void navigateBack();
    void navigateForward();
    /// Shows the page at index (kept within the pages).
    void setSelectedIndex(int index);

    /// The identifier of a page object: its raw value; empty for anything else.
    static QString identifierForObject(const QVariant& object);
    /// A new page controller for an identifier, null for an unknown one.
    QWidget* viewControllerForIdentifier(const QString& identifier);
    /// Sets the arrows for the page now shown; an object that is no page changes nothing.
    void didTransitionToObject(const QVariant& object);

signals:
    void transitioned(VQTutorials page);

private:
    QWidget* pageAt(int index);

    VQFileManagerMenus& m_menus;
    QList<VQTutorials> m_tutorialPages;
    QVariantList m_arrangedObjects;
    QToolButton* m_btnLeft;
    QToolButton* m_btnRight;
    QStackedWidget* m_stack;
    QList<QWidget*> m_pages;
    int m_selectedIndex = 0;
};
