/*
 * Turns an encoding candidate into a keyed map and back; the stream operators write and read that
 * same map, so both stored forms depend on the same keys.
 */
#include "VQEncodingModel.h"

namespace {
const QString kName = QStringLiteral("encodingName");
const QString kContent = QStringLiteral("encodingContent");
const QString kValue = QStringLiteral("encodingValue");
} // namespace

VQEncodingModel::VQEncodingModel(QString encodingName, QString encodingContent,
                                 quint64 encodingValue)
    : m_encodingName(std::move(encodingName))
    , m_encodingContent(std::move(encodingContent))
    , m_encodingValue(encodingValue)
{ }

QVariantMap VQEncodingModel::toArchive() const
{
    // The number is stored signed and fromArchive() casts it back, so the upper half of the range
    // survives: 2^64 - 1 goes in as -1 and comes out as 2^64 - 1.
    return {{kName, m_encodingName},
            {kContent, m_encodingContent},
            {kValue, QVariant::fromValue(qint64(m_encodingValue))}};
}

VQEncodingModel VQEncodingModel::fromArchive(const QVariantMap& archive)
{
    return VQEncodingModel(archive.value(kName).toString(), archive.value(kContent).toString(),
                           quint64(archive.value(kValue).toLongLong()));
}

QDataStream& operator<<(QDataStream& stream, const VQEncodingModel& model)
{
    return stream << model.toArchive();
}

QDataStream& operator>>(QDataStream& stream, VQEncodingModel& model)
{
    QVariantMap archive;
    stream >> archive;
    model = VQEncodingModel::fromArchive(archive);
    return stream;
}
