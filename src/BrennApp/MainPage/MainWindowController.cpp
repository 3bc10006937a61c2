/*
 * Builds the window and its toolbar in the constructor, then reacts to clicks. Adding and removing
 * files go through m_vqViewController and its file list, feedback opens a web page, and the
 * remaining buttons emit signals for others to answer. A request to add files can come from the
 * toolbar or from the list's own addFilesClicked; both end in actionAdd(). Button titles and sizes
 * come from setupToolbarButtons(), which the constructor calls last.
 */
#include "MainWindowController.h"

#include "VQFileListViewController.h"
#include "VQViewController.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQFileChooser.h"
#include "BrennApp/Kit/AddFileButton.h"
#include "BrennApp/Kit/DeleteButton.h"
#include "BrennApp/Kit/FeedbackButton.h"
#include "BrennApp/Kit/MoreToolsButton.h"
#include "BrennApp/Kit/PasswordButton.h"
#include "BrennApp/Kit/SettingsButton.h"
#include "BrennApp/Kit/TipsButton.h"
#include "BrennApp/Kit/VQToolbarTitleAttributes.h"

#include <QDesktopServices>
#include <QLocale>
#include <QPointer>
#include <QToolBar>

#ifndef BRENN_SUPPORT_PAGE_URL
// Applies only when the build has not defined the page; supportPageURL() checks whichever value is
// in force before it is used.
#define BRENN_SUPPORT_PAGE_URL ""
#endif
#ifndef BRENN_SUPPORT_PAGE_CN_URL
#define BRENN_SUPPORT_PAGE_CN_URL ""
#endif

// Members are initialised in the order of their declaration, so m_toolbar has to stay declared
// above the buttons that take it as parent. Qt's parent ownership deletes the widgets with the
// window.
MainWindowController::MainWindowController(QWidget* parent)
    : QMainWindow(parent)
    , m_toolbar(new QToolBar(this))
    , m_vqViewController(new VQViewController(this))
    , m_addFileButton(new AddFileButton(m_toolbar))
    , m_deleteFileButton(new DeleteButton(m_toolbar))
    , m_tipsButton(new TipsButton(m_toolbar))
    , m_moreToolsButton(new MoreToolsButton(m_toolbar))
    , m_feedbackButton(new FeedbackButton(m_toolbar))
    , m_passwordButton(new PasswordButton(m_toolbar))
    , m_settingsButton(new SettingsButton(m_toolbar))
{
    setWindowTitle(localized("MainWindowController.Window.title"));
    setCentralWidget(m_vqViewController);
    resize(960, 600);
    setMinimumSize(720, 420);

    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    // Stops the main window's own right-click menu, which would let the user hide the toolbar.
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    m_toolbar->addWidget(m_addFileButton);
    m_toolbar->addWidget(m_deleteFileButton);
    // An empty widget that takes up the free width, which pushes the five buttons after it to the
    // right edge.
    auto* spacer = new QWidget(m_toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);
    // The list's type is spelled out because the buttons are of different classes and a bare
    // braced list could not settle on their common base.
    for (MouseHoverSensitiveButton* button : std::initializer_list<MouseHoverSensitiveButton*>{
             m_tipsButton, m_moreToolsButton, m_feedbackButton, m_passwordButton, m_settingsButton})
        m_toolbar->addWidget(button);

    connect(m_addFileButton, &QPushButton::clicked, this, &MainWindowController::actionAdd);
    connect(m_deleteFileButton, &QPushButton::clicked, this, &MainWindowController::deleteAction);
    connect(m_tipsButton, &QPushButton::clicked, this, &MainWindowController::showTipsAction);
    connect(m_moreToolsButton, &QPushButton::clicked, this, &MainWindowController::moreToolsAction);
    connect(m_feedbackButton, &QPushButton::clicked, this, &MainWindowController::feedbackAction);
    connect(m_passwordButton, &QPushButton::clicked, this, &MainWindowController::actionPassword);
    connect(m_settingsButton, &QPushButton::clicked, this,
            &MainWindowController::actionOpenPreference);
    connect(m_vqViewController->fileListViewController(),
            &VQFileListViewController::addFilesClicked, this, &MainWindowController::actionAdd);
    setupToolbarButtons();
}

void MainWindowController::setupToolbarButtons()
{
    const std::pair<MouseHoverSensitiveButton*, const char*> buttons[] = {
        {m_addFileButton, "MainWindowController.Toolbar.AddFile"},
        {m_deleteFileButton, "MainWindowController.Toolbar.RemoveFile"},
        {m_tipsButton, "MainWindowController.Toolbar.Tips"},
        {m_moreToolsButton, "MainWindowController.Toolbar.MoreTools"},
        {m_feedbackButton, "MainWindowController.Toolbar.Feedback"},
        {m_passwordButton, "MainWindowController.Toolbar.Passwords"},
        {m_settingsButton, "MainWindowController.Toolbar.Settings"},
    };
    for (const auto& [button, key] : buttons) {
        const QString title = localized(key);
        button->setButtonTitle(title);
        // The size is worked out from the title, so both have to be set together whenever the
        // title changes.
        button->setFixedSize(toolbarButtonSize(title));
        button->setToolTip(title);
    }
}

void MainWindowController::actionAdd()
{
    VQFileChooserOptions options;
    options.canChooseFiles = true;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = true;
    options.showsHiddenFiles = false;
    // Turns null if the window is destroyed while the panel is open, where a captured this would
    // dangle.
    QPointer<MainWindowController> self(this);
    m_vqViewController->openPanel().beginSheetModal(this, options, [self](const QList<QUrl>& urls) {
        if (urls.isEmpty())
            return;
        // Queued, so the files are added from the event loop after the panel's callback has
        // returned, not in the middle of it.
        QMetaObject::invokeMethod(
            self.data(),
            [self, urls] {
                if (self)
                    self->m_vqViewController->addFilesToList(urls);
            },
            Qt::QueuedConnection);
    });
}

void MainWindowController::deleteAction()
{
    VQFileListViewController* list = m_vqViewController->fileListViewController();
    // The files are copied out before anything is removed, because the selected indexes fit the
    // list only as it stands now.
    QList<VQFile> rows;
    for (int row : list->selectedFileIndexes())
        rows.append(list->files().at(row));
    if (!rows.isEmpty())
        list->removeFiles(rows);
}

void MainWindowController::actionPassword()
{
    emit preferencesRequested(passwordTab);
}

void MainWindowController::actionOpenPreference()
{
    emit preferencesRequested(-1);
}

void MainWindowController::clearHover(QObject* sender)
{
    // The cast gives null for a null sender or an object of another class, and then nothing
    // happens.
    if (auto* button = qobject_cast<MouseHoverSensitiveButton*>(sender))
        button->setIsMoseHovering(false);
}

void MainWindowController::moreToolsAction()
{
    emit moreToolsRequested();
    // Comes after the signal, so directly connected slots have already run when the hover state is
    // reset.
    clearHover(m_moreToolsButton);
}

QUrl MainWindowController::supportPageURL(const QString& regionCode)
{
    // The comparison is exact: "cn" picks the separate page, while "CN", "unknown" and other codes
    // get the general one.
    const QUrl url(QString::fromUtf8(regionCode == QLatin1String("cn") ? BRENN_SUPPORT_PAGE_CN_URL
                                                                       : BRENN_SUPPORT_PAGE_URL));
    // A text such as "help/page" parses as a valid relative URL, so the scheme is tested as well.
    // The empty QUrl returned otherwise is invalid, which feedbackAction() relies on.
    return url.isValid() && !url.scheme().isEmpty() ? url : QUrl();
}

void MainWindowController::feedbackAction()
{
    const QLocale::Territory territory = QLocale().territory();
    // territoryToCode() gives upper case, such as "CN"; it is lowered to suit the comparison in
    // supportPageURL().
    const QString region = territory == QLocale::AnyTerritory
        ? QStringLiteral("unknown")
        : QLocale::territoryToCode(territory).toLower();
    const QUrl page = supportPageURL(region);
    if (page.isValid())
        QDesktopServices::openUrl(page);
    clearHover(m_feedbackButton);
}

void MainWindowController::showTipsAction()
{
    emit welcomeWindowRequested();
}
