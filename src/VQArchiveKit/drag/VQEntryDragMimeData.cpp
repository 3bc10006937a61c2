/*
 * Reads names, paths and URLs from the session at each request and keeps no copy, so the answers
 * follow the session's state.
 */
#include "VQEntryDragMimeData.h"

#include "VQEntryDragSession.h"

VQEntryDragMimeData::VQEntryDragMimeData(std::shared_ptr<VQEntryDragSession> session)
    : m_session(std::move(session))
{ }

VQEntryDragMimeData::~VQEntryDragMimeData() = default;

QStringList VQEntryDragMimeData::formats() const
{
    QStringList formats{QString::fromLatin1(uriListFormat), QString::fromLatin1(plainTextFormat)};
    // The path is set only when the object was registered, so both formats appear together or not
    // at all.
    if (!m_session->dndExtractPath().isEmpty()) {
        formats.append(QString::fromLatin1(dndExtractServiceFormat));
        formats.append(QString::fromLatin1(dndExtractPathFormat));
    }
    return formats;
}

bool VQEntryDragMimeData::hasFormat(const QString& mimeType) const
{
    return formats().contains(mimeType);
}

QVariant VQEntryDragMimeData::retrieveData(const QString& mimeType, QMetaType) const
{
    if (mimeType == QLatin1String(dndExtractServiceFormat))
        return m_session->dndExtractService().toUtf8();
    if (mimeType == QLatin1String(dndExtractPathFormat))
        return m_session->dndExtractPath().toUtf8();
    const bool uriList = mimeType == QLatin1String(uriListFormat);
    if (!uriList && mimeType != QLatin1String(plainTextFormat))
        return QVariant();
    // Noted before the URLs are read: until the session is ready urls() is empty, and the target
    // gets empty data.
    m_session->noteAsked();
    // Percent-encoded, so that any name (a newline in it too) comes through whole.
    QByteArray lines;
    for (const QUrl& url : m_session->urls()) {
        lines += url.toEncoded();
        // The text/uri-list format ends its lines with CRLF; plain text takes a bare newline.
        lines += uriList ? "\r\n" : "\n";
    }
    if (!uriList)
        return QString::fromUtf8(lines);
    return lines;
}
