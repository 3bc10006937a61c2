// The support e-mail: a new message to the support address with the file that failed
// and the application's log attached, composed by the user's mail program.
#pragma once

#include <QUrl>

class QWidget;

class VQSendEmail
{
public:
    VQSendEmail() = delete;

    /// The support address, a setting of the build.
    static QString supportAddress();

    /// Composes the message; nothing happens without a file. When no mail program takes
    /// it and a window is given, the "no e-mail" alert is shown on that window.
    static void send(const QUrl& fileURL, QWidget* window = nullptr);
};
