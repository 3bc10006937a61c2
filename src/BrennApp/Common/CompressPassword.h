// One password used to encrypt a new archive; the compression sheet offers the recent ones.
#pragma once

#include "VQManagedObject.h"

#include <optional>

class CompressPassword : public VQManagedObject
{
public:
    static QString entityName() { return QStringLiteral("CompressPassword"); }

    std::optional<QString> password() const;
    void setPassword(const std::optional<QString>& password);
};
