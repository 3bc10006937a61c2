// The user's freedesktop Trash, through Qt's own implementation of the specification.
#pragma once

#include "VQTrash.h"

class VQFreedesktopTrash : public VQTrash
{
public:
    bool moveToTrash(const QString& path, QString* error) override;
};
