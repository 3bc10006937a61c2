// The password question of an extraction: the password sheet on the presenter's window
// while the extraction's thread waits. Shared by the windows that extract archives.
#pragma once

#include "VQFile.h"

#include "VQArchiveKit/VQQuestionScope.h"

#include <QString>

class QWidget;
class VQLAWrapper;

/// Asks for the password of file's archive in a sheet on presenter's window and blocks
/// until the question ends. Call it on the extraction's thread; on the GUI thread it
/// answers at once. Returns the password the user confirmed, or the empty text: for a
/// cancel (the cancel button, Escape, closing the sheet, no window to show it on, scope
/// closed, quitting) and for the choice to try the saved passwords, which sets wrapper's
/// isTry and isCancel first. scope, when given, lets the presenter cancel the question.
QString requestExtractionPassword(const VQFile& file, VQLAWrapper* wrapper, QWidget* presenter,
                                  const VQQuestionScopePtr& scope = nullptr);
