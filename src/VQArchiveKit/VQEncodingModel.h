// One candidate encoding of an entry name, as the encoding sheet lists it: the
// encoding's name for people, the entry name read in it, and the encoding's number.
// It can be stored (a keyed map, or a data stream).
#pragma once

#include "VQArchiveKitExport.h"

#include <QDataStream>
#include <QString>
#include <QVariantMap>

class VQARCHIVEKIT_EXPORT VQEncodingModel
{
public:
    VQEncodingModel() = default;
    VQEncodingModel(QString encodingName, QString encodingContent, quint64 encodingValue);

    QString encodingName() const { return m_encodingName; }
    void setEncodingName(const QString& name) { m_encodingName = name; }
    QString encodingContent() const { return m_encodingContent; }
    void setEncodingContent(const QString& content) { m_encodingContent = content; }
    quint64 encodingValue() const { return m_encodingValue; }
    void setEncodingValue(quint64 value) { m_encodingValue = value; }

    /// Keys "encodingName", "encodingContent" and "encodingValue" (a 64-bit integer).
    QVariantMap toArchive() const;
    static VQEncodingModel fromArchive(const QVariantMap& archive);

    bool operator==(const VQEncodingModel& other) const = default;

private:
    QString m_encodingName;
    QString m_encodingContent;
    quint64 m_encodingValue = 0;
};

VQARCHIVEKIT_EXPORT QDataStream& operator<<(QDataStream& stream, const VQEncodingModel& model);
VQARCHIVEKIT_EXPORT QDataStream& operator>>(QDataStream& stream, VQEncodingModel& model);
