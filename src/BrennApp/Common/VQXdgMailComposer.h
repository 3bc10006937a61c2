// The desktop's mail composer: runs xdg-email with the message as an argument list
// (never through a shell), so that any subject, body or file name passes unchanged.
#pragma once

#include "VQMailComposer.h"

class VQXdgMailComposer : public VQMailComposer
{
public:
    void compose(const VQMailMessage& message, std::function<void(bool)> done) override;

    /// The arguments given to xdg-email for a message.
    static QStringList arguments(const VQMailMessage& message);
};
