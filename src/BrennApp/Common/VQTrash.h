// Moves files to the desktop's Trash, where the user can take them back. There is no
// permanent deletion behind it: a refused move leaves the file where it is.
#pragma once

#include <QString>

class VQTrash
{
public:
    virtual ~VQTrash() = default;

    /// Moves the file or folder at path to the Trash. On failure returns false and puts
    /// the reason into error.
    virtual bool moveToTrash(const QString& path, QString* error) = 0;

    /// The Trash the application uses (the freedesktop Trash of the user).
    static VQTrash& shared();
    /// Replaces the shared Trash; the caller keeps ownership. Null restores the real one.
    static void setShared(VQTrash* trash);
};
