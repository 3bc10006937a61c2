/*
 * Sorts the program's output, while it still runs, into progress, messages and a password
 * question. feed() cuts the bytes into pieces and segment() decides what each one is, asking
 * classify() for the error a message line stands for. The take methods hand over what has gathered
 * since the last call, so a running pass can act on it at once. finish() must follow the last
 * feed(), or a last line without a break is lost to archiveError(), which sums up the run.
 */
#include "VQEngine7zOutput.h"

#include "VQEngineError.h"

#include <utility>

namespace {

// The transcript keeps the beginning of the output; what comes after the limit is still parsed,
// but not kept.
constexpr qsizetype kTranscriptLimit = 64 * 1024;
constexpr qsizetype kPendingLimit = 1024 * 1024;

struct Pattern
{
    const char* text;
    // None marks a known line that needs no report: segment() drops it, whereas an "ERROR:" line
    // matching no pattern counts as unexplained.
    qint32 error;
    /// The name follows the text after " : ".
    bool aboutEntry;
};

// Most specific first: "Data Error in encrypted file" is a password failure, not damage.
const Pattern kPatterns[] = {
    {"Data Error in encrypted file. Wrong password?", VQEngineError::WrongPassword, true},
    {"CRC Failed in encrypted file. Wrong password?", VQEngineError::WrongPassword, true},
    {"Cannot open encrypted archive. Wrong password?", VQEngineError::WrongPassword, false},
    {"Wrong password", VQEngineError::WrongPassword, true},
    {"Data Error", VQEngineError::Damaged, true},
    {"CRC Failed", VQEngineError::Checksum, true},
    {"Unsupported Method", VQEngineError::Unsupported, true},
    {"Unsupported feature", VQEngineError::Unsupported, true},
    {"Dangerous link path was ignored", VQEngineError::UnsafePath, true},
    {"Dangerous symbolic link path was ignored", VQEngineError::UnsafePath, true},
    {"Missing volume", VQEngineError::Input, false},
    {"Unavailable data", VQEngineError::Truncated, true},
    {"Unexpected end of data", VQEngineError::Truncated, true},
    {"Unexpected end of archive", VQEngineError::Truncated, false},
    {"There are data after the end of archive", VQEngineError::None, false},
    {"There are some data after the end of the payload data", VQEngineError::None, false},
    {"Headers Error", VQEngineError::Damaged, false},
    {"Cannot open output file", VQEngineError::Output, true},
    {"Cannot create folder", VQEngineError::Output, true},
    {"Cannot create symbolic link", VQEngineError::Output, true},
    {"Cannot set", VQEngineError::None, true},
    {"There is not enough space on the disk", VQEngineError::Output, false},
    {"No space left on device", VQEngineError::Output, false},
    {"Can not allocate memory", VQEngineError::OutOfMemory, false},
    {"Cannot allocate memory", VQEngineError::OutOfMemory, false},
    {"Can't allocate required memory", VQEngineError::OutOfMemory, false},
    {"Is not archive", VQEngineError::NotAnArchive, false},
    {"Cannot open the file as archive", VQEngineError::NotAnArchive, false},
    {"Cannot open the file as", VQEngineError::Damaged, false},
    {"Can not open the file as archive", VQEngineError::NotAnArchive, false},
};

// Takes one to three digits after optional spaces: "  42% 17 - name" gives 42 and the rest " 17 -
// name". The two results are written only when it returns true.
bool isPercent(const QByteArray& text, int* percent, QByteArray* rest)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at) == ' ')
        ++at;
    const qsizetype digits = at;
    while (at < text.size() && text.at(at) >= '0' && text.at(at) <= '9')
        ++at;
    if (at == digits || at - digits > 3 || at >= text.size() || text.at(at) != '%')
        return false;
    *percent = qBound(0, text.mid(digits, at - digits).toInt(), 100);
    *rest = text.mid(at + 1);
    return true;
}

} // namespace

// The first pattern found anywhere in the line wins, so a longer text must stand before a shorter
// one it contains. "ERROR: CRC Failed : a/b.txt" gives Checksum with the subject "a/b.txt".
// Without a " : " after the text the subject stays empty, and segment() takes the error as the
// whole archive's.
std::optional<VQEngine7zOutput::Message> VQEngine7zOutput::classify(const QString& line)
{
    for (const Pattern& pattern : kPatterns) {
        const QString text = QString::fromLatin1(pattern.text);
        const qsizetype at = line.indexOf(text);
        if (at < 0)
            continue;
        Message message;
        message.error = pattern.error;
        message.line = line;
        if (pattern.aboutEntry) {
            const qsizetype colon = line.indexOf(QLatin1String(" : "), at + text.size());
            if (colon >= 0)
                message.subject = line.mid(colon + 3);
        }
        return message;
    }
    return std::nullopt;
}

qint32 VQEngine7zOutput::errorForExitCode(int code)
{
    switch (code) {
    case 0:
    case 1: // warnings only
        return VQEngineError::None;
    case 2:
        return VQEngineError::Damaged;
    case 8:
        return VQEngineError::OutOfMemory;
    case 255:
        return VQEngineError::Stopped;
    default:
        return VQEngineError::Unknown;
    }
}

// Carriage returns and backspaces end a piece as well, because progress is redrawn in place:
// "12%\r 13" yields "12%" and leaves " 13" for the next call. Text is decoded only in whole
// pieces, so a UTF-8 character split between two reads stays intact.
void VQEngine7zOutput::feed(const QByteArray& bytes)
{
    m_pending += bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        const char c = m_pending.at(i);
        if (c != '\n' && c != '\r' && c != '\b')
            continue;
        segment(m_pending.mid(start, i - start), c == '\n');
        start = i + 1;
    }
    m_pending.remove(0, start);
    // The prompt has no line break after it: the program waits for the answer.
    if (!m_promptInPending && m_pending.contains("Enter password")) {
        // The second flag keeps later calls from raising the same question again while its text is
        // still pending.
        m_prompt = true;
        m_promptInPending = true;
    }
    if (m_pending.size() > kPendingLimit) {
        // A line this long is nothing the program prints; keep reading, drop it.
        segment(m_pending, true);
        m_pending.clear();
    }
}

void VQEngine7zOutput::finish()
{
    if (!m_pending.isEmpty())
        segment(m_pending, true);
    m_pending.clear();
}

void VQEngine7zOutput::segment(const QByteArray& text, bool lineEnd)
{
    // Only a line break closes the "ERRORS:" list; an empty piece between two backspaces says
    // nothing.
    if (text.trimmed().isEmpty()) {
        if (lineEnd)
            m_inErrorList = false;
        return;
    }
    int percent = 0;
    QByteArray rest;
    if (isPercent(text, &percent, &rest)) {
        // "  42% 17 - name": the count of entries done and what is being written.
        Progress progress;
        progress.percent = percent;
        // Traced on: "17 - name" loses its digits, " - name" has spaces at 0 and 2, and the name
        // starts at 3. The count is not kept.
        QByteArray tail = rest.trimmed();
        qsizetype at = 0;
        while (at < tail.size() && tail.at(at) >= '0' && tail.at(at) <= '9')
            ++at;
        tail = tail.mid(at);
        if (tail.size() > 3 && tail.at(0) == ' ' && tail.at(2) == ' ')
            progress.name = QString::fromUtf8(tail.mid(3));
        m_progress.append(progress);
        return;
    }
    if (m_transcript.size() < kTranscriptLimit)
        m_transcript += text.left(kTranscriptLimit - m_transcript.size()) + '\n';
    const QString line = QString::fromUtf8(text);
    // The question's line is completed only by output that follows the answer. Raising it again
    // here would look like a second prompt, which answerPrompt() refuses, and the run would end as
    // WrongPassword.
    if (line.startsWith(QLatin1String("Enter password"))) {
        // Seen already while the program waited, unless it came in one piece.
        if (!std::exchange(m_promptInPending, false))
            m_prompt = true;
        return;
    }
    // Lines in this list may lack the "ERROR:" prefix, so all of them count as messages until a
    // blank line.
    if (line == QLatin1String("ERRORS:")) {
        m_inErrorList = true;
        return;
    }
    // Only the program's own message lines count: an entry's name may hold any words.
    const bool messageLine = m_inErrorList || line.startsWith(QLatin1String("ERROR:")) ||
        line.startsWith(QLatin1String("Open ERROR:")) || line.startsWith(QLatin1String("WARNING:"));
    if (!messageLine)
        return;
    std::optional<Message> message = classify(line);
    if (!message) {
        // "ERROR: x.7z : x.7z" heads the lines that say what is wrong.
        if (line.startsWith(QLatin1String("ERROR:")))
            m_unexplainedError = true;
        return;
    }
    if (message->error == VQEngineError::None)
        return;
    // "Cannot open the file as [7z] archive" comes before the reason, if there is one.
    if (line.contains(QLatin1String("Cannot open the file as ["))) {
        // Kept apart and not queued, so that a more exact reason on a later line takes precedence
        // in archiveError().
        m_openError = message->error;
        return;
    }
    // The first error about the whole archive stays. One with a subject is only queued and leaves
    // archiveError() as it was, so a damaged entry does not fail the archive here.
    if (message->subject.isEmpty() && m_archiveError == 0)
        m_archiveError = message->error;
    m_messages.append(*message);
}

QList<VQEngine7zOutput::Progress> VQEngine7zOutput::takeProgress()
{
    return std::exchange(m_progress, {});
}

QList<VQEngine7zOutput::Message> VQEngine7zOutput::takeMessages()
{
    return std::exchange(m_messages, {});
}

// From the most exact to the vaguest: a stated reason, then the failed opening, then an "ERROR:"
// line nobody could explain, which gives Unknown.
qint32 VQEngine7zOutput::archiveError() const
{
    if (m_archiveError != VQEngineError::None)
        return m_archiveError;
    if (m_openError != VQEngineError::None)
        return m_openError;
    return m_unexplainedError ? VQEngineError::Unknown : VQEngineError::None;
}

// Answers true once for each question raised, so the caller writes one answer to it.
bool VQEngine7zOutput::takePasswordPrompt()
{
    if (!m_prompt)
        return false;
    m_prompt = false;
    return true;
}
