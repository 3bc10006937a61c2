// Finds every file of a multi-volume archive from any one of them, in reading order:
// "x.partN.rar", "x.rar" + "x.r00"..., "x.7z.001"... (any "x.NNN" split), and "x.z01"...
// + "x.zip". libarchive reads such sets but finds none of them itself. Also tells
// whether the set lacks a volume, which the engine reports as an input error.
#pragma once

#include <QString>
#include <QStringList>

class VQEngineVolumes
{
public:
    struct Set
    {
        /// The files to read, in order; the given file alone when it is no volume.
        QStringList files;
        /// The name is that of a volume of a set (also when the set has one file).
        bool isVolumeSet = false;
        /// A volume before, between or after the files found is missing.
        bool missingVolume = false;
    };

    static Set discover(const QString& path);

    /// The archive's name without its archive extensions ("x.tar.gz", "x.part1.rar",
    /// "x.7z.001" and "x.z01" all give "x"); the name of an enclosing folder.
    static QString baseName(const QString& path);

private:
    static bool rarSetContinues(const QString& lastVolume);
    static bool splitIsShort(const QStringList& files);
    static int zipDiskCount(const QString& zipFile);
};
