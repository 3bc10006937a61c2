// What the preferences benchmarks share: medians and worst cases of their timings, and a
// secret store that answers at once, so that a benchmark times the window and not a
// keyring (which could even ask to be unlocked).
#pragma once

#include "BrennApp/Common/VQSecretStore.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>

#include <algorithm>

namespace BenchPreferences {

class EmptySecretStore : public VQSecretStore
{
public:
    void readSecret(const QString&, const QString&,
                    std::function<void(const Result&)> done) override
    {
        QTimer::singleShot(0, [done] { done({Status::notFound, QString(), QString()}); });
    }
    void writeSecret(const QString&, const QString&, const QString&,
                     std::function<void(const Result&)> done) override
    {
        QTimer::singleShot(0, [done] { done({Status::found, QString(), QString()}); });
    }
};

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

inline double worst(const QList<double>& values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

inline double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace BenchPreferences
