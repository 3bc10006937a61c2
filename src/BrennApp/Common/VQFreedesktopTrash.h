// The user's freedesktop Trash, through Qt's own implementation of it.
#pragma once

#include "VQTrash.h"

class VQFreedesktopTrash : public VQTrash
{
public:
    bool moveToTrash(const QString& path, QString* error) override;
};
