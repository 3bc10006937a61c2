// The type filter of the archive preview window: the five entry types and "all", the
// state of each row of the filter popover, and the type of an entry by its name. The
// preview controller keeps the list of states; the popover changes it; the outline's
// filter reads it.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

enum class FileFilterOptions : int {
    none = 0,
    document = 1,
    video = 2,
    audio = 4,
    image = 8,
    others = 16,
    all = 31,
};

enum class CheckState : int {
    /// The all row after a single type was switched; counts as not checked.
    disabled,
    checked,
    unchecked,
};

struct FilterStateOptions
{
    FileFilterOptions option = FileFilterOptions::all;
    CheckState state = CheckState::checked;

    bool operator==(const FilterStateOptions& other) const = default;
};

using FilterStateList = QList<FilterStateOptions>;

/// all, document, video, audio, image, others, each checked; the all row comes first.
FilterStateList defaultFilterOptions();

/// The type of an entry named name, by its lower-cased extension: the media list first
/// (so "ogg" is video), then audio, image and document; anything else is others.
FileFilterOptions fileFilterCategory(const QString& name);

/// The types of file that pass the states, as a mask of FileFilterOptions values: none
/// checked lets nothing pass, a checked all row lets everything pass, else the checked
/// rows' own types.
int admittedCategories(const FilterStateList& states);

Q_DECLARE_METATYPE(FilterStateOptions)
