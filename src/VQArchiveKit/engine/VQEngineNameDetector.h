// Guesses the encoding of an archive's non-UTF-8 entry names from all of them at once
// (a single short name says too little). uchardet names the encoding; ICU's detector
// gives the confidence where it agrees, and 0 where it does not.
#pragma once

#include <QByteArray>

struct VQEngineNameGuess
{
    quint64 encoding = 0;
    double confidence = 0;
};

class VQEngineNameDetector
{
public:
    /// Adds a name; names beyond a sample of a few tens of KB are not needed and are
    /// dropped, so memory stays small for archives of any size.
    void addName(const QByteArray& name);
    bool isEmpty() const { return m_sample.isEmpty(); }
    bool isFull() const;
    VQEngineNameGuess detect() const;
    /// The names kept, for handing the detector to another process.
    const QByteArray& sample() const { return m_sample; }
    void setSample(const QByteArray& sample) { m_sample = sample.left(64 * 1024); }

private:
    QByteArray m_sample;
};
