/*
 * Sorts file names into types and turns the filter rows' states into a bit mask. Each single type
 * is one bit, so a type passes when it shares a bit with the mask. The type found for an extension
 * is cached in a table that all callers share.
 */
#include "FileFilterOptions.h"

#include "BrennApp/Common/FileTypeClassifier.h"
#include "BrennApp/Common/LocalFileInformationGenerator.h"

#include <QHash>
#include <QMutex>

FilterStateList defaultFilterOptions()
{
    using O = FileFilterOptions;
    FilterStateList list;
    for (O option : {O::all, O::document, O::video, O::audio, O::image, O::others})
        list.append({option, CheckState::checked});
    return list;
}

FileFilterOptions fileFilterCategory(const QString& name)
{
    const QString extension = FileTypeClassifier::pathExtension(name);
    if (extension.isEmpty())
        return FileFilterOptions::others;
    // The lists are searched once per extension: an archive has few extensions and many
    // names.
    static QMutex mutex;
    static QHash<QString, FileFilterOptions> known;
    // QHash allows no unguarded concurrent writes, so the lock covers lookup, search and insert;
    // the result is copied out before it is released.
    QMutexLocker lock(&mutex);
    if (const auto found = known.constFind(extension); found != known.constEnd())
        return *found;
    FileFilterOptions category = FileFilterOptions::others;
    if (LocalFileInformationGenerator::mediaTypes().contains(extension))
        category = FileFilterOptions::video;
    else if (LocalFileInformationGenerator::audioTypes().contains(extension))
        category = FileFilterOptions::audio;
    else if (LocalFileInformationGenerator::imageTypes().contains(extension))
        category = FileFilterOptions::image;
    else if (LocalFileInformationGenerator::documentTypes().contains(extension))
        category = FileFilterOptions::document;
    known.insert(extension, category);
    return category;
}

int admittedCategories(const FilterStateList& states)
{
    int mask = 0;
    for (const FilterStateOptions& entry : states) {
        // Unchecked and disabled rows add no bit. With video switched off, the all row is disabled
        // and the others give 1 + 4 + 8 + 16 = 29; a checked all row gives 31 by itself.
        if (entry.state == CheckState::checked)
            mask |= int(entry.option);
    }
    return mask;
}
