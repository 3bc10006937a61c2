// Compares version texts by their numbers, as the remote configuration and the update
// check do: part by part, so that "1.10" is above "1.9", and without regard to trailing
// zero parts, so that "1.0" equals "1.0.0". A part counts by its leading digits ("2-beta"
// is 2, a part without digits 0); blanks around the text are ignored.
#pragma once

#include <QString>

/// -1 when left is the lower version, 1 when it is the higher one, 0 when they are equal.
int VQCompareVersions(const QString& left, const QString& right);
