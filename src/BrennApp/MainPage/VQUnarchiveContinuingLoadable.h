// The answer routine of the continue-after-error question, for the windows whose
// extractions ask whether to go on after an entry failed.
#pragma once

#include "VQArchiveKit/VQPendingQuestion.h"

#include "BrennApp/Common/VQErrorAlert.h"

#include <memory>

class VQUnarchiveContinuingLoadable
{
public:
    /// The answer becomes true only for the first button (1000); the waiting engine thread
    /// is released whatever the response. GUI thread.
    static void handleContinueAlertResponse(int response, const std::shared_ptr<bool>& answer,
                                            VQPendingQuestion& question)
    {
        question.answer([&] { *answer = response == kAlertFirstButtonReturn; });
    }
};
