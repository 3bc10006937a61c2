// Reads what 7-Zip's program prints while it runs (its errors sent to the same stream):
// percentage progress between backspaces, the password prompt, and the messages about
// the archive and its entries, each with the engine error number it stands for. Fed in
// pieces as they arrive; never trusts the stream to be well formed.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class VQEngine7zOutput
{
public:
    struct Progress
    {
        int percent = 0;
        /// The entry the program is at, when it says.
        QString name;
    };
    struct Message
    {
        /// An engine error number (VQEngineError).
        qint32 error = 0;
        /// What follows the message: the entry's name (for a refused link, the name, " : "
        /// and the target); empty for messages about the whole archive.
        QString subject;
        QString line;
    };

    /// Adds output; the events it completes can then be taken.
    void feed(const QByteArray& bytes);
    /// The end of the output: a last line without its line break counts.
    void finish();

    QList<Progress> takeProgress();
    QList<Message> takeMessages();
    /// The program waits for a password (asked once per prompt).
    bool takePasswordPrompt();

    /// Everything that was not progress, for the log (bounded).
    const QByteArray& transcript() const { return m_transcript; }
    /// The first message about the whole archive; Unknown for an error line that says
    /// nothing known; 0 for none.
    qint32 archiveError() const;

    /// The error number a message line stands for, and where its subject starts; none
    /// for lines that report no error.
    static std::optional<Message> classify(const QString& line);
    /// The error number an exit code stands for when no message said more.
    static qint32 errorForExitCode(int code);

private:
    void segment(const QByteArray& text, bool lineEnd);

    QByteArray m_pending;
    QByteArray m_transcript;
    QList<Progress> m_progress;
    QList<Message> m_messages;
    bool m_prompt = false;
    /// The prompt seen in the unfinished line, not yet at its line break.
    bool m_promptInPending = false;
    /// The lines after "ERRORS:" belong to the archive.
    bool m_inErrorList = false;
    qint32 m_archiveError = 0;
    qint32 m_openError = 0;
    bool m_unexplainedError = false;
};
