/*
 * Grants lasting access to the home folder and to folders on external volumes, and sets up,
 * removes and trims the file-manager menu commands. A grant button takes an existing grant back,
 * or opens the folder chooser through chooseGrant, which hands the chosen folder to one of two
 * checks before it is stored. The table rows mirror m_volumes, which reloadGrants refills from the
 * bookmark store after each volume change and each time the tab appears. Menu questions and
 * changes go through askMenus and come back to menusFinished, which sets the state and with it the
 * two buttons. Answers come through callbacks, so each holds a guarded pointer to the pane.
 */
#include "PreferencePermissionVC.h"

#include "PreferenceMenuSwitches.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQFileChooser.h"
#include "BrennApp/Common/VQFileManagerMenus.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int kVolumeTableHeight = 110;

// Works on the text alone, without a look at the disk: "/run/media/" and "/run/media/x/.." both
// become "/run/media". Links are left as they are.
QString cleanFolder(const QString& path)
{
    return QDir::cleanPath(path);
}

// The same folder, also when one of the two names it through a symbolic link.
bool isSameFolder(const QString& a, const QString& b)
{
    // The comparison by text comes first because it also holds for a folder that does not exist,
    // which has no canonical path.
    if (cleanFolder(a) == cleanFolder(b))
        return true;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    // canonicalFilePath() is empty for a missing path, so without the emptiness check two
    // different missing folders would count as the same one.
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// Takes the name from the account entry of the real user id, and falls back to the USER variable
// when there is no entry. The result can be empty, which volumeChooserStart checks for.
QString loginName()
{
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

// The order matters: reloadGrants fills the table and relabels the volume button, and setupUI
// writes to the labels and boxes, so buildLayout must have made them all. The home path is cleaned
// here because homeGrants compares it with stored paths by plain equality.
PreferencePermissionVC::PreferencePermissionVC(QWidget* parent)
    : PreferenceBaseVC(parent)
    , m_homeFolder(cleanFolder(QDir::homePath()))
    , m_mountRoots(VQBookMarkCacher::volumeRoots())
{
    buildLayout();
    reloadGrants();
    setupUI();
}

void PreferencePermissionVC::buildLayout()
{
    m_permissionSettingsForFolderAccessSectionLabel = makeSectionLabel();
    m_permissionSettingsForFolderAccessDescLabel = makeNoteLabel();
    addRow(m_permissionSettingsForFolderAccessSectionLabel,
           m_permissionSettingsForFolderAccessDescLabel);
    m_enableHomeFolderBtn = new QPushButton(this);
    auto* home = new QHBoxLayout;
    home->addWidget(m_enableHomeFolderBtn);
    home->addStretch(1);
    addRow(nullptr, home);

    m_volumeTableView = new QTableWidget(0, 1, this);
    m_volumeTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_volumeTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_volumeTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_volumeTableView->setShowGrid(false);
    m_volumeTableView->setWordWrap(false);
    m_volumeTableView->setTextElideMode(Qt::ElideMiddle);
    m_volumeTableView->verticalHeader()->hide();
    m_volumeTableView->horizontalHeader()->setStretchLastSection(true);
    m_volumeTableView->setFixedHeight(kVolumeTableHeight);
    addRow(nullptr, m_volumeTableView);
    m_enableExternalVolumeBtn = new QPushButton(this);
    auto* volume = new QHBoxLayout;
    volume->addWidget(m_enableExternalVolumeBtn);
    volume->addStretch(1);
    addRow(nullptr, volume);
    addSectionGap();

    m_permissionSettingsForEnableContexualMenuSectionLabel = makeSectionLabel();
    m_selectExtensionBtn = new QPushButton(this);
    m_removeExtensionBtn = new QPushButton(this);
    auto* menus = new QHBoxLayout;
    menus->addWidget(m_selectExtensionBtn);
    menus->addWidget(m_removeExtensionBtn);
    menus->addStretch(1);
    addRow(m_permissionSettingsForEnableContexualMenuSectionLabel, menus);
    m_menusStatusLabel = makeNoteLabel();
    // Stays hidden until showMenusStatus has something to say, which first happens when the tab
    // appears.
    m_menusStatusLabel->hide();
    addRow(nullptr, m_menusStatusLabel);
    m_showExtractCheckBtn = new QCheckBox(this);
    m_showCompressionCheckBtn = new QCheckBox(this);
    m_showPreviewCheckBtn = new QCheckBox(this);
    for (QCheckBox* box : {m_showExtractCheckBtn, m_showCompressionCheckBtn, m_showPreviewCheckBtn})
        addRow(nullptr, box);
    m_sharedSettingsMissingLabel = makeNoteLabel();
    m_sharedSettingsMissingLabel->hide();
    addRow(nullptr, m_sharedSettingsMissingLabel);
    finishRows();

    connect(m_enableHomeFolderBtn, &QPushButton::clicked, this,
            &PreferencePermissionVC::enableHomeFolder);
    connect(m_enableExternalVolumeBtn, &QPushButton::clicked, this,
            &PreferencePermissionVC::enableExternalVolume);
    connect(m_volumeTableView, &QTableWidget::itemSelectionChanged, this,
            &PreferencePermissionVC::tableViewSelectionDidChange);
    connect(m_selectExtensionBtn, &QPushButton::clicked, this,
            &PreferencePermissionVC::enableExtension);
    connect(m_removeExtensionBtn, &QPushButton::clicked, this,
            &PreferencePermissionVC::removeExtension);
    // The boxes are wired to clicked, which only the user's action sends. Setting a box from code
    // therefore never writes a switch back or has the menus rewritten.
    connect(m_showExtractCheckBtn, &QCheckBox::clicked, this,
            &PreferencePermissionVC::enableExtractAction);
    connect(m_showPreviewCheckBtn, &QCheckBox::clicked, this,
            &PreferencePermissionVC::enablePreviewAction);
    connect(m_showCompressionCheckBtn, &QCheckBox::clicked, this,
            &PreferencePermissionVC::enableCompressAction);
}

void PreferencePermissionVC::setupUI()
{
    namespace Switches = PreferenceMenuSwitches;
    // The stored switches say what is hidden and the boxes say what is shown, so the value is
    // turned round here, and again in setMenuSwitch.
    setCheckedSilently(m_showExtractCheckBtn, !Switches::isHidden(Switches::hideActionExtract));
    setCheckedSilently(m_showPreviewCheckBtn, !Switches::isHidden(Switches::hideActionPreview));
    setCheckedSilently(m_showCompressionCheckBtn,
                       !Switches::isHidden(Switches::hideActionCompress));
    // Without the shared settings the boxes stay on: a change could not be kept.
    const bool switchable = Switches::available();
    for (QCheckBox* box : {m_showExtractCheckBtn, m_showCompressionCheckBtn, m_showPreviewCheckBtn})
        box->setEnabled(switchable);
    m_sharedSettingsMissingLabel->setVisible(!switchable);
    updateHomeButton();
    // Leaves both menu buttons disabled until the first query, started when the tab appears, has
    // been answered.
    setMenusState(MenusState::unknown);

    m_permissionSettingsForFolderAccessSectionLabel->setText(
        localized("PreferencePermissionVC.permissionSettingsForFolderAccessSectionLabel"));
    m_permissionSettingsForFolderAccessDescLabel->setText(
        localized("PreferencePermissionVC.permissionSettingsForFolderAccessDescLabel"));
    m_permissionSettingsForEnableContexualMenuSectionLabel->setText(
        localized("PreferencePermissionVC.permissionSettingsForEnableContexualMenuSectionLabel"));
    m_showExtractCheckBtn->setText(localized(
        "PreferencePermissionVC.permissionSettingsForEnableContexualMenuShowExtractionLabel"));
    m_showCompressionCheckBtn->setText(localized(
        "PreferencePermissionVC.permissionSettingsForEnableContexualMenuShowCompressionLabel"));
    m_showPreviewCheckBtn->setText(localized(
        "PreferencePermissionVC.permissionSettingsForEnableContexualMenuShowPreviewArchiveLabel"));
    m_sharedSettingsMissingLabel->setText(
        localized("PreferencePermissionVC.menus.sharedSettingsMissing"));
    m_enableExternalVolumeBtn->setText(localized("PreferencePermissionVC.enableExternalVolumeBtn"));
    m_selectExtensionBtn->setText(localized("PreferencePermissionVC.selectExtensionBtn"));
    m_removeExtensionBtn->setText(localized("PreferencePermissionVC.removeExtensionBtn"));
    m_volumeTableView->setHorizontalHeaderLabels(
        {localized("PreferencePermissionVC.volumeTableView.header")});
    m_volumeTableView->setAccessibleName(
        localized("PreferencePermissionVC.volumeTableView.header"));
}

void PreferencePermissionVC::viewWillAppear()
{
    // Grants are also made by the folder sheets of extraction and compression.
    reloadGrants();
    updateHomeButton();
    // A new query would raise the request number, and the answer to an install or removal still
    // under way would then be dropped. That answer updates the state by itself.
    if (m_menusState != MenusState::busy)
        queryMenus();
}

// Folder grants

void PreferencePermissionVC::setMountRoots(const QStringList& roots)
{
    m_mountRoots.clear();
    // Cleaned so that a root given as "/media/" is kept as "/media"; volumeChooserStart adds its
    // own slash before the user name.
    for (const QString& root : roots)
        m_mountRoots.append(cleanFolder(root));
    reloadGrants();
}

void PreferencePermissionVC::reloadGrants()
{
    // Row n of the table shows m_volumes.at(n). selectedVolume relies on this, so the list and the
    // rows are always replaced together.
    m_volumes = VQBookMarkCacher::shared().bookMarkedVolumes(m_mountRoots);
    {
        // Keeps the selection handler from running while rows and list are being exchanged. It is
        // called once by hand below, after the block has ended.
        const QSignalBlocker block(m_volumeTableView);
        m_volumeTableView->clearContents();
        m_volumeTableView->setRowCount(int(m_volumes.size()));
        for (int row = 0; row < m_volumes.size(); ++row) {
            // An item's text is plain text: a folder name is never taken as markup.
            auto* item = new QTableWidgetItem(m_volumes.at(row));
            item->setToolTip(m_volumes.at(row));
            // The table takes ownership of the item, and clearContents deletes it at the next
            // reload.
            m_volumeTableView->setItem(row, 0, item);
        }
        m_volumeTableView->clearSelection();
    }
    tableViewSelectionDidChange();
}

// Both names can be granted at once. With home "/home/ann" being a link to "/data/ann", grants of
// the two paths give a list of two, while a grant of "/home" gives none.
QStringList PreferencePermissionVC::homeGrants() const
{
    // Exactly home, under the name the system gives it or its name without links; a grant
    // of a folder above home is no grant of home.
    const QString canonical = QFileInfo(m_homeFolder).canonicalFilePath();
    QStringList grants;
    for (const QString& granted : VQBookMarkCacher::shared().currentBookMarks().keys()) {
        if (granted == m_homeFolder || (!canonical.isEmpty() && granted == canonical))
            grants.append(granted);
    }
    return grants;
}

bool PreferencePermissionVC::isHomeFolderGranted() const
{
    return !homeGrants().isEmpty();
}

void PreferencePermissionVC::updateHomeButton()
{
    m_enableHomeFolderBtn->setText(isHomeFolderGranted()
                                       ? localized("PreferencePermissionVC.disableHomeFolderBtn")
                                       : localized("PreferencePermissionVC.enableHomeFolderBtn"));
}

void PreferencePermissionVC::enableHomeFolder()
{
    if (m_choosing)
        return;
    // Every name is taken back, since a single one left over would still make isHomeFolderGranted
    // true and the button would not change.
    if (const QStringList grants = homeGrants(); !grants.isEmpty()) {
        for (const QString& granted : grants)
            VQBookMarkCacher::shared().removeBookMark(granted);
        updateHomeButton();
        return;
    }
    chooseGrant(m_homeFolder, &PreferencePermissionVC::homeFolderChosen);
}

// Shared by both grant buttons. m_choosing is set until the chooser answers, and a click on either
// button does nothing in the meantime, so no second sheet can open.
void PreferencePermissionVC::chooseGrant(
    const QString& start, void (PreferencePermissionVC::*chosenAction)(const QString&))
{
    m_choosing = true;
    // One folder, and only one that exists: a grant is of a folder the user already has.
    VQFileChooserOptions options;
    options.prompt = localized("PreferencePermissionVC.OpenPannel.Prompt");
    options.directoryURL = QUrl::fromLocalFile(start);
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.canCreateDirectories = false;
    // The pane can be destroyed while the sheet is open; the pointer is then null and the answer
    // is dropped.
    QPointer<PreferencePermissionVC> self(this);
    VQFileChooser::shared().beginSheetModal(
        window(), options, [self, chosenAction](const QList<QUrl>& chosen) {
            if (!self)
                return;
            // Cleared before the action and the signal, so that a slot of grantChooserFinished can
            // already open the next chooser.
            self->m_choosing = false;
            // An empty choice or a URL that is not a local file grants nothing, yet the signal
            // below is still sent.
            if (!chosen.isEmpty() && chosen.first().isLocalFile())
                (self->*chosenAction)(chosen.first().toLocalFile());
            emit self->grantChooserFinished();
        });
}

void PreferencePermissionVC::homeFolderChosen(const QString& path)
{
    // Another folder chosen in the home sheet grants nothing.
    if (!isSameFolder(path, m_homeFolder))
        return;
    // Kept under the home path as the system names it, so that it is found again.
    VQBookMarkCacher::shared().store({QUrl::fromLocalFile(m_homeFolder)});
    updateHomeButton();
}

// Returns an empty string when no row is selected, which the callers read as "make a new grant"
// rather than "take this one back".
QString PreferencePermissionVC::selectedVolume() const
{
    const QList<QTableWidgetItem*> selected = m_volumeTableView->selectedItems();
    if (selected.isEmpty())
        return QString();
    const int row = selected.first()->row();
    return row >= 0 && row < m_volumes.size() ? m_volumes.at(row) : QString();
}

void PreferencePermissionVC::tableViewSelectionDidChange()
{
    m_enableExternalVolumeBtn->setText(
        selectedVolume().isEmpty() ? localized("PreferencePermissionVC.enableExternalVolumeBtn")
                                   : localized("PreferencePermissionVC.disableExternalVolumeBtn"));
}

QString PreferencePermissionVC::volumeChooserStart() const
{
    // The user's own mount folder where there is one ("/run/media/<user>"), else the root.
    const QString user = loginName();
    // Each root is tried fully before the next one. With roots "/run/media" and "/media" and user
    // "ann", an existing "/run/media" without an "ann" folder is returned at once, even if
    // "/media/ann" exists.
    for (const QString& root : m_mountRoots) {
        if (!user.isEmpty() && QFileInfo(root + QLatin1Char('/') + user).isDir())
            return root + QLatin1Char('/') + user;
        if (QFileInfo(root).isDir())
            return root;
    }
    return QStringLiteral("/");
}

void PreferencePermissionVC::enableExternalVolume()
{
    if (m_choosing)
        return;
    const QString selected = selectedVolume();
    if (!selected.isEmpty()) {
        VQBookMarkCacher::shared().removeBookMark(selected);
        // The reload also clears the selection, so the button offers a new grant again and the
        // next click opens the chooser.
        reloadGrants();
        return;
    }
    chooseGrant(volumeChooserStart(), &PreferencePermissionVC::volumeChosen);
}

void PreferencePermissionVC::volumeChosen(const QString& path)
{
    const QString folder = cleanFolder(path);
    // Only a mount root or a folder below one is a volume; anything else grants nothing.
    const bool onVolume =
        std::any_of(m_mountRoots.cbegin(), m_mountRoots.cend(), [&folder](const QString& root) {
            return VQBookMarkCacher::isSameOrBelow(folder, root);
        });
    if (!onVolume)
        return;
    VQBookMarkCacher::shared().store({QUrl::fromLocalFile(folder)});
    reloadGrants();
}

// The file-manager menus

void PreferencePermissionVC::enableExtractAction()
{
    setMenuSwitch(PreferenceMenuSwitches::hideActionExtract, m_showExtractCheckBtn);
}

void PreferencePermissionVC::enablePreviewAction()
{
    setMenuSwitch(PreferenceMenuSwitches::hideActionPreview, m_showPreviewCheckBtn);
}

void PreferencePermissionVC::enableCompressAction()
{
    setMenuSwitch(PreferenceMenuSwitches::hideActionCompress, m_showCompressionCheckBtn);
}

// The click has already changed the box when this runs: a box just turned off reads unchecked, so
// the switch is stored as hidden. When the switch cannot be stored, the menus are not written
// again.
void PreferencePermissionVC::setMenuSwitch(const char* key, QCheckBox* box)
{
    // A box on shows the command: its switch hides it.
    if (!PreferenceMenuSwitches::setHidden(key, !box->isChecked()))
        return;
    // The menus in place are files written with the switches as they were.
    QPointer<PreferencePermissionVC> self(this);
    // Goes past askMenus on purpose of state: neither m_menusState nor the request number changes,
    // and only a failure is shown.
    VQFileManagerMenus::shared().refresh([self](const VQFileManagerMenusResult& result) {
        if (!self || result.ok)
            return;
        self->showMenusStatus(
            localized("PreferencePermissionVC.menus.refreshFailed").arg(result.error), true);
    });
}

// Starts one call to the menus and numbers it. If request 4 is still open when request 5 starts,
// the answer to 4 no longer matches m_menusRequest and is ignored.
void PreferencePermissionVC::askMenus(void (VQFileManagerMenus::*call)(VQFileManagerMenus::Done),
                                      bool changing)
{
    const quint64 request = ++m_menusRequest;
    // Set before the call, so that busy cannot overwrite the state an answer has set. It also
    // disables both buttons while the call runs.
    setMenusState(MenusState::busy);
    QPointer<PreferencePermissionVC> self(this);
    (VQFileManagerMenus::shared().*
     call)([self, request, changing](const VQFileManagerMenusResult& result) {
        // Only the answer to the latest question counts.
        if (self && self->m_menusRequest == request)
            self->menusFinished(result, changing);
    });
}

void PreferencePermissionVC::queryMenus()
{
    showMenusStatus(localized("PreferencePermissionVC.menus.checking"), false);
    askMenus(&VQFileManagerMenus::queryStatus, false);
}

// The state is checked here as well as through the disabled button, because this method is public
// and can be called without a click.
void PreferencePermissionVC::enableExtension()
{
    if (m_menusState == MenusState::missing)
        askMenus(&VQFileManagerMenus::install, true);
}

void PreferencePermissionVC::removeExtension()
{
    if (m_menusState == MenusState::installed)
        askMenus(&VQFileManagerMenus::remove, true);
}

// Takes the answers of query, install and removal alike. The state comes from the file managers
// named in the result, not from the change that was asked for.
void PreferencePermissionVC::menusFinished(const VQFileManagerMenusResult& result, bool changing)
{
    if (changing && !result.ok) {
        // A change that failed may be half done: ask what is in place now.
        m_menusChangeError = result.error;
        // The follow-up runs with changing false, so a second failure ends in the branch below
        // instead of asking again. menusAnswered is sent only once that query has ended.
        queryMenus();
        return;
    }
    // Read and emptied in one step, so that the error of a failed change is shown with one answer
    // and not with later ones.
    const QString changeError = std::exchange(m_menusChangeError, QString());
    if (!result.ok) {
        // The commands cannot be set up here at all; the reason says why.
        setMenusState(MenusState::unavailable);
        showMenusStatus(result.error, true);
        emit menusAnswered();
        return;
    }
    setMenusState(result.fileManagers.isEmpty() ? MenusState::missing : MenusState::installed);
    QStringList lines;
    // After a failed install that left nothing in place, the note shows the error first and the
    // "missing" text under it, marked as an error, while the state is missing and the install
    // button is enabled again.
    if (!changeError.isEmpty())
        lines.append(changeError);
    lines.append(result.fileManagers.isEmpty()
                     ? localized("PreferencePermissionVC.menus.missing")
                     : localized("PreferencePermissionVC.menus.installed")
                           .arg(result.fileManagers.join(QStringLiteral(", "))));
    lines.append(result.notes);
    showMenusStatus(lines.join(QLatin1Char('\n')), !changeError.isEmpty());
    emit menusAnswered();
}

// State and buttons change together here: missing enables only setting up, installed only removal,
// and unknown, busy and unavailable neither.
void PreferencePermissionVC::setMenusState(MenusState state)
{
    m_menusState = state;
    m_selectExtensionBtn->setEnabled(state == MenusState::missing);
    m_removeExtensionBtn->setEnabled(state == MenusState::installed);
}

void PreferencePermissionVC::showMenusStatus(const QString& text, bool isError)
{
    m_menusStatusLabel->setText(text);
    setNoteIsError(m_menusStatusLabel, isError);
    m_menusStatusLabel->setVisible(!text.isEmpty());
    // Comes last, because both the text and the visibility set above can change the height the
    // note takes up.
    noteContentHeightChanged();
}
