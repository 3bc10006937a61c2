// The data of a drag of archive entries: copy-only file URLs of the session's export
// copies as "text/uri-list" and as text, handed out only once every copy is in place (a
// target that asks earlier gets nothing, rather than part of the drag), and the two
// formats of the drag-extract protocol, which name this process's bus name and the
// session's object. Asking never starts any work, however often it happens.
#pragma once

#include <QMimeData>

#include <memory>

class VQEntryDragSession;

class VQEntryDragMimeData : public QMimeData
{
    Q_OBJECT
public:
    static constexpr const char* uriListFormat = "text/uri-list";
    static constexpr const char* plainTextFormat = "text/plain";
    static constexpr const char* dndExtractServiceFormat =
        "application/x-kde-ark-dndextract-service";
    static constexpr const char* dndExtractPathFormat = "application/x-kde-ark-dndextract-path";

    explicit VQEntryDragMimeData(std::shared_ptr<VQEntryDragSession> session);
    ~VQEntryDragMimeData() override;

    std::shared_ptr<VQEntryDragSession> session() const { return m_session; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::shared_ptr<VQEntryDragSession> m_session;
};
