// Text of desktop entries (and of files in their format: service menus, actions): an Exec
// argument quoted by the desktop's rules and a value escaped for its line. The login
// item and the file-manager menus write their Exec lines with them.
#pragma once

#include <QString>

namespace VQDesktopEntryText {

/// One argument of an Exec line: in double quotes when it holds a reserved character
/// ('"', '`', '$' and '\' escaped inside), every '%' doubled so none reads as a field code.
QString execArgument(const QString& argument);
/// A value as a line holds it: backslashes, newlines, tabs and carriage returns escaped.
/// An Exec value is read as such a string first and split by the quoting rule afterwards.
QString value(const QString& text);

} // namespace VQDesktopEntryText
