// The application's static helpers for its settings and surroundings.
#pragma once

#include <QString>

class VQUtil
{
public:
    /// Dark when the application palette's window colour is dark.
    static bool isDarkMode();
};
