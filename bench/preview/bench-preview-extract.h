// The extraction half of bench-preview: extract all, extract selected (uncached, cached,
// 2,000 entries at once) and handing out a drag's URLs, from the preview window.
#pragma once

#include <QString>
#include <QStringList>

/// A measurement in the child process; mode is one of "all", "deliver", "many", "handout".
int childExtract(const QString& mode, const QStringList& arguments);

/// The parent's part: makes what is missing in work (bench-extract's data folder) and
/// prints medians of runs, each child alternating with its peer tool.
bool benchExtract(const QString& work, const QString& smallZip, int runs);
