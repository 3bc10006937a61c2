/*
 * Finds the installed media player, titles and styles the offers' button to match, and hands a
 * media file to the player or a web address to the browser. The launch is asynchronous:
 * openMediaFileInPlayer() returns at once, and a later failure comes back through the process's
 * signals to showOpenFailure(). No state is kept between calls, so a button title set earlier can
 * differ from what a later lookup finds.
 */
#include "VQPlayerOffer.h"

#include "VQPromotionLinks.h"

#include "BrennApp/Common/ButtonTitleColor.h"
#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQErrorAlert.h"
#include "BrennApp/Common/VQUtil.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace VQPlayerOffer {

namespace {

const QColor kOpenButtonColor(0, 121, 252);
constexpr int kOpenButtonHeight = 36;

// The answer's callback holds its own copy of the file, so it does not depend on the caller's
// variables. An empty file, from a player started alone, is not a local file, so the first button
// then opens nothing.
void showOpenFailure(const QUrl& file, const QPointer<QWidget>& window)
{
    if (!window)
        return;
    showSimpleErrorAlert(VQError::openAppError, window, true, [file](int response) {
        // Only a media file goes to its default application; anything else could be a
        // program in disguise.
        if (response == kAlertFirstButtonReturn && file.isLocalFile() &&
            VQUtil::url(file, VQUtil::kUTTypeAudiovisualContent))
            QDesktopServices::openUrl(file);
    });
}

} // namespace

std::optional<QUrl> playerAppURL()
{
    return VQUtil::installedPlayerAppURL();
}

bool isOffered(const QString& storeLink)
{
    // An installed player suffices without a store link. The link is judged by the same rule as in
    // openStore().
    return playerAppURL().has_value() || VQPromotionLinks::webURL(storeLink).has_value();
}

QString openButtonTitle()
{
    return playerAppURL() ? localized("Promote.Button.Open") : localized("Promote.Button.Install");
}

void setUpOpenButton(QPushButton* button)
{
    button->setText(openButtonTitle());
    setTitleColor(button, QColor(Qt::white));
    button->setFixedHeight(kOpenButtonHeight);
    button->setMinimumWidth(160);
    button->setCursor(Qt::PointingHandCursor);
    // Half the fixed height as radius gives the round ends: 36 / 2 = 18px. darker(120) divides the
    // colour's brightness by 1.2 for the pressed state.
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white;"
                                         " border: none; border-radius: %2px; padding: 0 24px; }"
                                         "QPushButton:focus { border: 2px solid white; }"
                                         "QPushButton:pressed { background-color: %3; }")
                              .arg(kOpenButtonColor.name())
                              .arg(kOpenButtonHeight / 2)
                              .arg(kOpenButtonColor.darker(120).name()));
}

bool openStore(const QString& storeLink)
{
    const std::optional<QUrl> link = VQPromotionLinks::webURL(storeLink);
    if (!link)
        return false;
    return QDesktopServices::openUrl(*link);
}

void openMediaFileInPlayer(const QUrl& file, const QUrl& playerApp, QWidget* window)
{
    // The top-level window, since the offer that calls this may be taken away right after the
    // launch; the QPointer turns null if the window goes as well.
    const QPointer<QWidget> owner(window ? window->window() : nullptr);
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    // The list goes to gio without a shell, so a path with spaces needs no quoting.
    QStringList arguments{QStringLiteral("launch"), playerApp.toLocalFile()};
    if (!file.isEmpty()) {
        // Only a local file given by its full path: a leading "-" can never be an option.
        if (!file.isLocalFile() || !QFileInfo(file.toLocalFile()).isAbsolute()) {
            showOpenFailure(file, owner);
            return;
        }
        arguments.append(file.toLocalFile());
    }
    if (gio.isEmpty() || !playerApp.isLocalFile()) {
        showOpenFailure(file, owner);
        return;
    }
    // Not parented: "gio launch" ends once the player runs, and the window may go first.
    auto* process = new QProcess;
    process->setProgram(gio);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // With qApp as context the handlers still run after the offer and its window are gone.
    QObject::connect(process, &QProcess::finished, qApp,
                     [process, file, owner](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             showOpenFailure(file, owner);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, qApp,
                     [process, file, owner](QProcess::ProcessError error) {
                         // A process that failed to start emits no finished(), so it is reported
                         // and deleted here. A crash emits both signals; leaving it to finished()
                         // avoids a second alert and a second deletion.
                         if (error != QProcess::FailedToStart)
                             return;
                         showOpenFailure(file, owner);
                         process->deleteLater();
                     });
    process->start();
}

} // namespace VQPlayerOffer
