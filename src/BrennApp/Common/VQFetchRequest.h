// What a fetch asks of one entity: records whose attributes equal given values (all of
// them, compared exactly), in an order, up to a count.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

struct VQFetchRequest
{
    QString entityName;
    /// attribute == value, every pair must hold. Texts compare case-sensitively.
    QList<std::pair<QString, QVariant>> equals;
    /// Empty: the order in which the records were inserted.
    QString sortKey;
    bool ascending = true;
    /// 0: no limit.
    int fetchLimit = 0;
};
