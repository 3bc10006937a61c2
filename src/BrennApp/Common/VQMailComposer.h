// Opens a new message in the user's mail program, ready for the user to send. The
// support e-mail goes through the shared composer; tests put a fake in its place.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct VQMailMessage
{
    QStringList recipients;
    QString subject;
    QString body;
    QStringList attachments; // absolute file paths
};

class VQMailComposer
{
public:
    virtual ~VQMailComposer() = default;

    /// Starts composing; done(true) once the mail program took the message, done(false)
    /// when there is none. done runs on the GUI thread, later or at once.
    virtual void compose(const VQMailMessage& message, std::function<void(bool)> done) = 0;

    /// The composer the application uses (the desktop's, through xdg-email).
    static VQMailComposer& shared();
    /// Replaces the shared composer; the caller keeps ownership. Null restores the real one.
    static void setShared(VQMailComposer* composer);
};
