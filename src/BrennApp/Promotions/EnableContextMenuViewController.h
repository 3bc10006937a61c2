// The welcome window's first page: asks the user to add BrennApp's commands to the file
// manager's context menu, and sets them up for this user with its button. The outcome
// (which file managers now show them, or why not) appears on the page; the window stays.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class VQFileManagerMenus;

class EnableContextMenuViewController : public QWidget
{
    Q_OBJECT
public:
    /// menus is not owned and must outlive the page.
    explicit EnableContextMenuViewController(VQFileManagerMenus& menus, QWidget* parent = nullptr);

    QLabel* titleTextField() const { return m_titleTextField; }
    QLabel* contentTextField() const { return m_contentTextField; }
    QPushButton* enableBtn() const { return m_enableBtn; }
    /// Where the outcome of the set-up is told.
    QLabel* resultTextField() const { return m_resultTextField; }
    bool isSettingUp() const { return m_settingUp; }

    /// The button's action: sets up the file-manager commands; a second press while one
    /// set-up runs does nothing.
    void openExtensionSettings();

    /// What the page says after a set-up that named these file managers.
    static QString describeSetUp(const QStringList& fileManagers);

signals:
    void setUpEnded(bool ok);

private:
    VQFileManagerMenus& m_menus;
    QLabel* m_titleTextField;
    QLabel* m_contentTextField;
    QPushButton* m_enableBtn;
    QLabel* m_resultTextField;
    bool m_settingUp = false;
};
