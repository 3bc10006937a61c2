// The tabs of the preferences window in their fixed order: General, Extraction,
// Compression, Password, Permission (the main window opens the Password tab by its
// index). Choosing a tab titles the window after it and fits the window to the tab's
// size, the size it had when last left or else the size it was built with; the window
// keeps its top edge where it was.
#pragma once

#include "PreferenceServices.h"

#include <QHash>
#include <QSize>
#include <QWidget>

class PreferenceBaseVC;
class PreferenceCompressVC;
class PreferenceExtractVC;
class PreferenceGeneralVC;
class PreferencePasswordVC;
class PreferencePermissionVC;
class QPropertyAnimation;
class QTabWidget;

class PreferenceTabViewController : public QWidget
{
    Q_OBJECT
public:
    static constexpr int generalTab = 0;
    static constexpr int extractionTab = 1;
    static constexpr int compressionTab = 2;
    static constexpr int passwordTab = 3;
    static constexpr int permissionTab = 4;
    static constexpr int tabCount = 5;
    /// How long the window takes to fit a newly chosen tab.
    static constexpr int fitDurationMs = 150;

    explicit PreferenceTabViewController(PreferenceServices services, QWidget* parent = nullptr);

    QTabWidget* tabView() const { return m_tabView; }
    PreferenceGeneralVC* generalItem() const { return m_generalItem; }
    PreferenceExtractVC* extractionItem() const { return m_extractionItem; }
    PreferenceCompressVC* compressionItem() const { return m_compressionItem; }
    PreferencePasswordVC* passwordItem() const { return m_passwordItem; }
    PreferencePermissionVC* permissionItem() const { return m_permissionItem; }
    PreferenceBaseVC* item(int index) const;

    void selectTab(int index);
    /// The window is about to be shown: the first time, it is fitted to the tab shown
    /// (before that its pages have not been laid out, so their room is unknown).
    void windowWillShow();
    /// Whether the window is still being fitted to the tab chosen last.
    bool isFittingWindow() const;

signals:
    void tabSelected(int index);

private:
    void tabViewDidSelect(int index);
    void fitWindowToTab(int index, bool animate);
    /// Makes the window taller when the pane shown needs more height than it has.
    void growToFit(PreferenceBaseVC* pane);
    static void setCountsForSize(PreferenceBaseVC* pane, bool counts);

    QTabWidget* m_tabView;
    PreferenceGeneralVC* m_generalItem;
    PreferenceExtractVC* m_extractionItem;
    PreferenceCompressVC* m_compressionItem;
    PreferencePasswordVC* m_passwordItem;
    PreferencePermissionVC* m_permissionItem;
    QPropertyAnimation* m_fitAnimation;
    QHash<PreferenceBaseVC*, QSize> m_tabViewSizes;
    PreferenceBaseVC* m_shownItem = nullptr;
    bool m_windowLaidOut = false;
};
