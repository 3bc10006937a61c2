// Which names in the watched folder count as archives: the last extension of the name,
// compared case-sensitively with the "MonitorArchiveType" list. The later volumes of a
// split set (".part2.rar", ".z01", ".001") never count, so a set is offered once, by its
// first volume. Read by the downloads monitor on its own thread; immutable once made.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class VQMonitorArchiveType
{
public:
    /// The list of the program's resource ":/lists/MonitorArchiveType.json"; empty when
    /// the resource is missing or is not an array of texts.
    static const VQMonitorArchiveType& shared();

    explicit VQMonitorArchiveType(const QList<QByteArray>& extensions);

    /// Whether a file name (its bytes as the folder holds them) names an archive to offer.
    bool matchesName(QByteArrayView name) const;

    const QList<QByteArray>& supportMonitorArchiveType() const { return m_extensions; }

private:
    QList<QByteArray> m_extensions;
};
