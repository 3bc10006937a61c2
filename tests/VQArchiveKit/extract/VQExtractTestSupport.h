// Helpers for the whole-archive extraction tests: a recorded completion, a delegate
// with counters, and the encoding sheet driven like a user would.
#pragma once

#include "VQArchiveKit/VQDispatch.h"
#include "VQArchiveKit/VQLAWrapper.h"
#include "VQArchiveKit/ui/VQEncodingSheet.h"

#include "support/VQTestSupport.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>

#include <atomic>
#include <functional>

struct VQCompletion
{
    int calls = 0;
    bool success = false;
    bool cancelled = false;
    QString path;
    bool onMainThread = false;

    VQLACompleteBlock block()
    {
        return [this](bool s, bool c, const QString& p, VQLABaseWrapper*) {
            ++calls;
            success = s;
            cancelled = c;
            path = p;
            onMainThread = VQArchiveKit::isMainThread();
        };
    }
    bool wait()
    {
        return VQTest::waitUntil([this] { return calls > 0; }, 60000);
    }
};

class VQCountingDelegate : public VQLAWrapperDelegate
{
public:
    QString password;
    bool continueAnswer = true;
    /// Called on the engine thread before the password is answered.
    std::function<void(VQLAWrapper*)> onPassword;
    std::function<void(VQLAWrapper*, qint32)> onExtracted;

    std::atomic<int> passwordQuestions{0};
    std::atomic<int> continueQuestions{0};
    std::atomic<int> extracted{0};
    std::atomic<int> lastParsed{-1};

    QString unpackerNeedPassword(VQLAWrapper* wrapper) override
    {
        ++passwordQuestions;
        if (onPassword)
            onPassword(wrapper);
        return password;
    }
    bool unpackerContinueWithError(VQLAWrapper*) override
    {
        ++continueQuestions;
        return continueAnswer;
    }
    void unpackerDidExtracted(VQLAWrapper* wrapper, qint32 count, qint32 parsed) override
    {
        ++extracted;
        lastParsed = parsed;
        if (onExtracted)
            onExtracted(wrapper, count);
    }
};

namespace VQSheet {

inline QDialog* current()
{
    return qobject_cast<QDialog*>(VQEncodingSheet::current());
}

/// Waits for the sheet or for done(); returns the sheet, or nullptr.
inline QDialog* waitFor(const std::function<bool()>& done)
{
    VQTest::waitUntil([&] { return current() != nullptr || done(); }, 60000);
    return current();
}

inline QComboBox* list(QDialog* sheet)
{
    return sheet->findChild<QComboBox*>(QStringLiteral("encodings"));
}

inline void press(QDialog* sheet, const char* button)
{
    sheet->findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

/// Selects the item whose title starts with the encoding's name and presses OK.
inline bool choose(QDialog* sheet, const QString& encodingName)
{
    QComboBox* combo = list(sheet);
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(encodingName + QLatin1Char('\t'))) {
            combo->setCurrentIndex(i);
            press(sheet, "ok");
            return true;
        }
    }
    return false;
}

} // namespace VQSheet
