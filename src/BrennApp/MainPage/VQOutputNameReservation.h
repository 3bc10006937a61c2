// Output paths of the archives being written, held from the moment a name is chosen until
// the writer has reported back, so that two compressions to one name never share a file.
// A name counts as taken when something is on disk there, when it is held, or (for a
// split set) when the set's first volume is on disk. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

class VQOutputNameReservation
{
public:
    /// The path itself when it is free, else the first free "name 2.ext", "name 3.ext", ...
    /// in the same folder; the result is held until release(). alsoTaken: paths the
    /// caller knows to be in use (the placeholders of its list).
    static QString reserve(const QString& path, bool splitVolumes,
                           const QStringList& alsoTaken = {});
    static void release(const QString& path);
    static bool isReserved(const QString& path);
};
