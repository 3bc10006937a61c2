// The two alerts that show a VQError to the user: a critical, window-modal message box
// on the given window, opened without blocking. The completion receives the pressed
// button as 1000 (first) or 1001 (second), on the GUI thread.
#pragma once

#include "VQError.h"

#include <QUrl>

#include <functional>

class QWidget;

inline constexpr int kAlertFirstButtonReturn = 1000;
inline constexpr int kAlertSecondButtonReturn = 1001;

using VQAlertCompletion = std::function<void(int response)>;

/// "OK" and "Contact Us". Without a completion the second button writes to support about
/// fileURL; without a completion and without a file there is nothing to send, so only
/// "OK" is offered. Nothing happens without a window.
void showErrorAlert(VQError error, QWidget* window, const QUrl& fileURL = QUrl(),
                    VQAlertCompletion completion = nullptr);

/// "OK", and "Cancel" when showCancel. Nothing happens without a window.
void showSimpleErrorAlert(VQError error, QWidget* window, bool showCancel = false,
                          VQAlertCompletion completion = nullptr);
