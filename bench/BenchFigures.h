// Figures the benchmarks share: the median of a measurement's runs and the heap in use.
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <malloc.h>

namespace BenchFigures {

/// The middle of the sorted values (the upper one of two); 0 when there are none.
template<typename Values>
double median(Values values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : double(values[values.size() / 2]);
}

/// Bytes the heap holds for the program now.
inline qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
}

} // namespace BenchFigures
