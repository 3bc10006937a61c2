/*
 * Keeps a combo box and a reveal button in step with a folder path held in one setting. User
 * choices write the setting first and then call refresh(), which reads it back, checks the folder
 * on a pool thread and returns to the GUI thread to update the menu. A generation counter discards
 * answers that a newer refresh has overtaken. The last folder is remembered apart from the
 * setting, so it can be picked again after "none". Widgets and members are touched on the GUI
 * thread; the worker gets copies.
 */
#include "PreferenceFolderPopup.h"

#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQFileChooser.h"
#include "BrennApp/Common/VQUtil.h"
#include "Shared/VQUserDefaults.h"
#include "VQArchiveKit/VQFileControl.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStyle>
#include <QThreadPool>
#include <QToolButton>

PreferenceFolderPopup::PreferenceFolderPopup(const char* settingKey, const Texts& texts,
                                             QWidget* pane)
    : QObject(pane)
    , m_settingKey(QString::fromLatin1(settingKey))
    , m_texts(texts)
    , m_pane(pane)
    , m_popupButton(new QComboBox(pane))
    , m_revealButton(new QToolButton(pane))
{
    // The menu starts as none (0), separator (1), select new (2). Once showFolder() inserts the
    // folder at 1, the separator moves to 2 and select new to 3.
    m_popupButton->addItem(m_texts.none);
    m_popupButton->insertSeparator(m_popupButton->count());
    m_popupButton->addItem(m_texts.selectNew);
    // Long paths are cut by the style rather than widening the pane.
    m_popupButton->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_popupButton->setMinimumContentsLength(26);
    // The activated signal reports the user's choices, even of the item already current, and not
    // setCurrentIndex(). So refresh() can move the selection without storing anything, and picking
    // the same folder again still counts.
    connect(m_popupButton, &QComboBox::activated, this, [this](int index) {
        if (index == selectNewIndex())
            selectFolderAction();
        else
            changeFolderAction(index);
    });

    m_revealButton->setIcon(QIcon::fromTheme(QStringLiteral("folder-open"),
                                             pane->style()->standardIcon(QStyle::SP_DirOpenIcon)));
    m_revealButton->setAutoRaise(true);
    m_revealButton->setToolTip(m_texts.revealToolTip);
    m_revealButton->setAccessibleName(m_texts.revealToolTip);
    m_revealButton->hide();
    connect(m_revealButton, &QToolButton::clicked, this,
            &PreferenceFolderPopup::locateFolderAction);
}

QString PreferenceFolderPopup::settingValue() const
{
    // A value of another type, or none at all, reads as an empty string and so as "no folder".
    const QVariant value = VQUtil::standardDefaults().value(m_settingKey);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

void PreferenceFolderPopup::setSettingValue(const QString& path)
{
    VQUtil::set(path, m_settingKey);
}

int PreferenceFolderPopup::selectNewIndex() const
{
    // Computed from the count, since the item sits at 2 without a folder item and at 3 with one.
    return m_popupButton->count() - 1;
}

void PreferenceFolderPopup::refresh()
{
    // Raised before the empty check as well, so a lookup still running for an earlier path cannot
    // bring that folder back after "none" was chosen.
    const quint64 generation = ++m_generation;
    const QString path = settingValue();
    if (path.isEmpty()) {
        // With no folder there is nothing to look up, so refreshed() is emitted before this call
        // returns. The folder item and m_storedFolder stay, which lets the user go back to that
        // folder.
        m_refreshing = false;
        m_revealButton->hide();
        m_popupButton->setCurrentIndex(noneIndex);
        emit refreshed();
        return;
    }
    m_storedFolder = path;
    m_refreshing = true;
    // The worker carries this pointer but does not look through it; it is tested and used in the
    // call queued to the GUI thread, where the popup is also destroyed.
    QPointer<PreferenceFolderPopup> self(this);
    QThreadPool::globalInstance()->start([self, path, generation] {
        // A relative path would name a folder by wherever the program was started.
        const bool exists = QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
        // Queued on the application object, which does not depend on the popup still being there
        // when the lookup ends.
        QMetaObject::invokeMethod(
            qApp,
            [self, path, generation, exists] {
                // A later refresh has already taken over.
                if (!self || self->m_generation != generation)
                    return;
                self->m_refreshing = false;
                self->showFolder(path, exists);
                emit self->refreshed();
            },
            Qt::QueuedConnection);
    });
}

void PreferenceFolderPopup::showFolder(const QString& path, bool exists)
{
    const bool inserted = !m_hasFolderItem;
    if (inserted) {
        m_popupButton->insertItem(folderIndex, QString());
        m_hasFolderItem = true;
    }
    // The tool tip holds the full path, also when the text is shortened or says the location is
    // broken.
    m_popupButton->setItemData(folderIndex, path, Qt::ToolTipRole);
    if (exists) {
        m_popupButton->setItemText(folderIndex, abbreviatingHome(path, QDir::homePath()));
        m_popupButton->setItemIcon(folderIndex, VQFileControl::folderIcon());
        m_revealButton->show();
        m_popupButton->setCurrentIndex(folderIndex);
        return;
    }
    m_popupButton->setItemText(folderIndex, m_texts.brokenLocation);
    m_popupButton->setItemIcon(folderIndex, QIcon());
    m_revealButton->hide();
    // A missing folder keeps the selection, except when its item is new: the menu must
    // not read "none" while a folder is set.
    if (inserted)
        m_popupButton->setCurrentIndex(folderIndex);
}

void PreferenceFolderPopup::changeFolderAction(int index)
{
    // Choosing "none" clears the setting but not m_storedFolder. The later branch writes that
    // folder back before it emits, so a receiver finds the setting already restored.
    if (index == noneIndex) {
        setSettingValue(QString());
    } else if (index == folderIndex && m_hasFolderItem && !m_storedFolder.isEmpty()) {
        setSettingValue(m_storedFolder);
        emit folderReselected();
    }
    refresh();
}

void PreferenceFolderPopup::selectFolderAction()
{
    const QString current = settingValue();
    // The menu shows the setting while the chooser is open, not the chooser's item.
    m_popupButton->setCurrentIndex(!current.isEmpty() && m_hasFolderItem ? folderIndex : noneIndex);
    // The selection is put back before this test, so a second pick while a chooser is open still
    // leaves the menu showing the setting.
    if (m_choosing)
        return;
    QUrl start;
    if (!current.isEmpty())
        start = QUrl::fromLocalFile(current);
    else if (const auto downloads = VQUtil::downloadsFolderPath())
        start = QUrl::fromLocalFile(*downloads);
    m_choosing = true;
    QPointer<PreferenceFolderPopup> self(this);
    chooseFolderSheet(m_pane->window(), QString(), QString(), start,
                      [self](std::optional<QUrl> chosen) {
                          if (!self)
                              return;
                          self->m_choosing = false;
                          if (chosen && chosen->isLocalFile()) {
                              // Stored in one normal form: "/data/out/../zips/" becomes
                              // "/data/zips".
                              const QString path = QDir::cleanPath(chosen->toLocalFile());
                              self->setSettingValue(path);
                              // Set here and not left to refresh(), so that receivers of
                              // folderChosen() already get the new folder from storedFolder().
                              self->m_storedFolder = path;
                              VQBookMarkCacher::shared().store({QUrl::fromLocalFile(path)});
                              emit self->folderChosen(path);
                          }
                          // Runs after a cancel too. With a folder set, the lookup's answer is
                          // queued, so refreshed() normally follows chooserFinished(); with none
                          // set it comes before.
                          self->refresh();
                          emit self->chooserFinished();
                      });
}

void PreferenceFolderPopup::locateFolderAction()
{
    // Reads the setting, not m_storedFolder, which may still name a folder the user has switched
    // away from.
    const QString path = settingValue();
    if (!path.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString PreferenceFolderPopup::abbreviatingHome(const QString& path, const QString& home)
{
    // Cleaning drops a trailing slash, which the test of the character after a match relies on. An
    // empty, relative or root home leaves the path as it is; with "/" each separator would match.
    QString cleanHome = QDir::cleanPath(home);
    if (cleanHome.isEmpty() || cleanHome == QLatin1String("/") || !cleanHome.startsWith('/'))
        return path;
    QString result;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = path.indexOf(cleanHome, from);
        if (at < 0)
            break;
        // For home "/home/me" and path "/home/me/zips" the match is at 0 and end is 8, where a "/"
        // stands, so "~" is added and the rest "/zips" follows: "~/zips".
        const qsizetype end = at + cleanHome.size();
        // The home path starts with "/", so a match always begins a component; it must
        // also end one ("/home/bob" is no part of "/home/bobby").
        if (end == path.size() || path.at(end) == QLatin1Char('/')) {
            result += path.mid(from, at - from) + QLatin1Char('~');
        } else {
            result += path.mid(from, end - from);
        }
        // The home path is not empty here, so each pass moves forward and the loop ends.
        from = end;
    }
    return result + path.mid(from);
}
