// The main window: its toolbar of seven drawn buttons (add, remove, tips, more tools,
// feedback, passwords, settings) over the content of VQViewController. Windows that
// other parts of the application own are asked for through signals.
#pragma once

#include <QMainWindow>

class AddFileButton;
class DeleteButton;
class FeedbackButton;
class MoreToolsButton;
class MouseHoverSensitiveButton;
class PasswordButton;
class QToolBar;
class SettingsButton;
class TipsButton;
class VQViewController;

class MainWindowController : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int passwordTab = 3;

    explicit MainWindowController(QWidget* parent = nullptr);

    QToolBar* toolbar() const { return m_toolbar; }
    AddFileButton* addFileButton() const { return m_addFileButton; }
    DeleteButton* deleteFileButton() const { return m_deleteFileButton; }
    TipsButton* tipsButton() const { return m_tipsButton; }
    MoreToolsButton* moreToolsButton() const { return m_moreToolsButton; }
    FeedbackButton* feedbackButton() const { return m_feedbackButton; }
    PasswordButton* passwordButton() const { return m_passwordButton; }
    SettingsButton* settingsButton() const { return m_settingsButton; }
    VQViewController* vqViewController() const { return m_vqViewController; }

    void setupToolbarButtons();
    void actionAdd();
    void deleteAction();
    void actionPassword();
    void actionOpenPreference();
    void moreToolsAction();
    void feedbackAction();
    void showTipsAction();

    /// The support page for a region code ("cn" has a page of its own).
    static QUrl supportPageURL(const QString& regionCode);

signals:
    /// The preferences window, on the given tab (-1: the tab it shows).
    void preferencesRequested(int tab);
    void moreToolsRequested();
    void welcomeWindowRequested();

private:
    void clearHover(QObject* sender);

    QToolBar* m_toolbar;
    VQViewController* m_vqViewController;
    AddFileButton* m_addFileButton;
    DeleteButton* m_deleteFileButton;
    TipsButton* m_tipsButton;
    MoreToolsButton* m_moreToolsButton;
    FeedbackButton* m_feedbackButton;
    PasswordButton* m_passwordButton;
    SettingsButton* m_settingsButton;
};
