// The folder menu of a preference pane, shared by the watched downloads folder and the
// extraction and compression destinations: "none" first, then the chosen folder (its
// path with the home folder as "~" and a folder icon, or a broken-location text while it
// is missing), then an item that opens a folder chooser. The folder is a plain path in
// one text setting, empty for none; the reveal button beside the menu opens the folder.
#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QToolButton;
class QWidget;

class PreferenceFolderPopup : public QObject
{
    Q_OBJECT
public:
    struct Texts
    {
        QString none; // the first item: no folder
        QString selectNew; // the last item: opens the chooser
        QString brokenLocation; // the folder item while the folder is missing
        QString revealToolTip; // the reveal button's
    };
    static constexpr int noneIndex = 0;
    static constexpr int folderIndex = 1;

    /// The menu and its reveal button, children of pane; settingKey names the text setting.
    PreferenceFolderPopup(const char* settingKey, const Texts& texts, QWidget* pane);

    QComboBox* popupButton() const { return m_popupButton; }
    QToolButton* revealButton() const { return m_revealButton; }
    /// The last folder read from or written to the setting; empty until there was one.
    QString storedFolder() const { return m_storedFolder; }
    /// Whether the menu holds the folder item (index folderIndex).
    bool hasFolderItem() const { return m_hasFolderItem; }
    /// Whether the folder is being looked at (refreshed() not yet emitted).
    bool isRefreshing() const { return m_refreshing; }

    /// Shows what the setting holds. The folder is looked at on a worker thread, since
    /// it may sit on a slow or dead mount; refreshed() follows once the menu shows it.
    void refresh();
    /// An item of the menu was chosen.
    void changeFolderAction(int index);
    /// Opens the folder chooser, starting in the folder set (else in Downloads).
    void selectFolderAction();
    /// Opens the folder set in the file manager.
    void locateFolderAction();

    /// path with every whole-component occurrence of home replaced by "~".
    static QString abbreviatingHome(const QString& path, const QString& home);

signals:
    void refreshed();
    /// The folder item was chosen again, and the setting holds its folder again.
    void folderReselected();
    /// A folder was chosen in the chooser; the setting holds it.
    void folderChosen(const QString& path);
    /// The chooser has closed, whatever the user did (after folderChosen).
    void chooserFinished();

private:
    QString settingValue() const;
    void setSettingValue(const QString& path);
    int selectNewIndex() const;
    void showFolder(const QString& path, bool exists);

    const QString m_settingKey;
    const Texts m_texts;
    QWidget* m_pane;
    QComboBox* m_popupButton;
    QToolButton* m_revealButton;
    QString m_storedFolder;
    bool m_hasFolderItem = false;
    bool m_refreshing = false;
    bool m_choosing = false;
    quint64 m_generation = 0;
};
