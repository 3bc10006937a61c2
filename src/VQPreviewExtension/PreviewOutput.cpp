#include "PreviewOutput.h"

#include <cstdio>

void previewDebugLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    // One write per line, so lines of two threads never mix.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}
