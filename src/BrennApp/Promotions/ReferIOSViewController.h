// The popup about the companion phone application, under the main window's footer
// button: a QR code of the application's address to scan with the phone, and a box with
// which the user says it is installed; ticking it hides the footer button for good. The
// footer keeps one popup and shows it again each time.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

class ReferIOSViewController : public QWidget
{
    Q_OBJECT
public:
    static constexpr char refreshiPhoneInstalledStatusNotification[] =
        "refreshiPhoneInstalledStatus";

    explicit ReferIOSViewController(QWidget* parent = nullptr);

    /// Whether the build names the phone application's address (the button stays hidden
    /// otherwise).
    static bool isAvailable();

    QLabel* iOSName() const { return m_iOSName; }
    QLabel* scanTips() const { return m_scanTips; }
    QCheckBox* alreadyInstall() const { return m_alreadyInstall; }
    QLabel* qrCode() const { return m_qrCode; }

    /// Shows the popup under anchor (above it where the screen ends below).
    void showRelativeTo(QWidget* anchor);

    /// The box's action: ticked, stores "alreadyInstalliPhone", tells the footer and
    /// closes the popup; unticked, nothing.
    void alreadyInstalled();

    /// The name shown: the application's display name, else its name.
    static QString applicationName();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_qrCode;
    QLabel* m_iOSName;
    QLabel* m_scanTips;
    QCheckBox* m_alreadyInstall;
};
