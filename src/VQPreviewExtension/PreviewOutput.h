// The previewer's short debug lines ("file exist: ...", "Password error", ...): they go to
// the standard output, a line each, at once, and never into the log file. Any thread.
#pragma once

#include <QString>

void previewDebugLine(const QString& line);
