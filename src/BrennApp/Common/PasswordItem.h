// The saved password of one archive, keyed by its file name and size. Made by
// VQCoreDataStack::newPasswordItem and found by fetchPasswordItem.
#pragma once

#include "VQManagedObject.h"

#include <QDateTime>

#include <optional>

class PasswordItem : public VQManagedObject
{
public:
    static QString entityName() { return QStringLiteral("PasswordItem"); }

    std::optional<QString> fileName() const;
    void setFileName(const std::optional<QString>& fileName);
    /// The archive's extension, without the dot; written, never read.
    std::optional<QString> type() const;
    void setType(const std::optional<QString>& type);
    qint64 size() const;
    void setSize(qint64 size);
    /// Lower-case hex MD5 of fileName; written, never read.
    std::optional<QString> md5() const;
    void setMd5(const std::optional<QString>& md5);
    std::optional<QString> password() const;
    void setPassword(const std::optional<QString>& password);
    std::optional<QDateTime> lastUpdateDate() const;
    void setLastUpdateDate(const std::optional<QDateTime>& date);
};
