// One password that the user keeps in the password notes; notes are tried in turn on
// archives whose password is unknown.
#pragma once

#include "VQManagedObject.h"

#include <optional>

class PassowrdNote : public VQManagedObject
{
public:
    static QString entityName() { return QStringLiteral("PassowrdNote"); }

    std::optional<QString> password() const;
    void setPassword(const std::optional<QString>& password);
};
