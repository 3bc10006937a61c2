// One run of 7-Zip's program as the 7z engine's files share it: what it printed and how
// it ended.
#pragma once

#include "VQEngine7z.h"
#include "VQEngine7zOutput.h"

#include <QByteArray>

#include <functional>

struct VQEngine7z::Run
{
    explicit Run(bool parsing)
        : parsing(parsing)
    { }

    bool parsing;
    VQEngine7zOutput output;
    /// The listing's text, kept only by a listing run.
    bool collect = false;
    QByteArray collected;
    /// Called whenever output came, to take its progress and messages.
    std::function<void()> onOutput;
    /// Called when the program asks for the password, before anybody is asked.
    std::function<void()> onPrompt;
    bool prompted = false;
    bool noPassword = false;
    bool stopped = false;
    bool crashed = false;
    bool started = false;
    int exitCode = -1;
};
