/*
 * Escaping has two layers: execArgument() quotes one argument, and value() then escapes the
 * finished text for its line. A reader undoes them in the opposite order, so swapping the calls
 * would break the entry. The argument a\b becomes "a\\b" with its quotes, then "a\\\\b".
 */
#include "VQDesktopEntryText.h"

namespace VQDesktopEntryText {

QString execArgument(const QString& argument)
{
    // Characters that make the desktop split or interpret an unquoted argument.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument needs its quotes, or it would vanish from the line.
    bool quote = argument.isEmpty();
    for (QChar c : argument)
        quote = quote || reserved.contains(c);
    QString text;
    if (!quote) {
        text = argument;
    } else {
        text = QStringLiteral("\"");
        for (QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                text += u'\\';
            text += c;
        }
        text += u'"';
    }
    // Done for both forms, since '%' alone does not cause quoting: 50% becomes 50%%.
    text.replace(u'%', QStringLiteral("%%"));
    return text;
}

QString value(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    // Each input character is handled once, so a backslash added for a newline is not escaped
    // again.
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace VQDesktopEntryText
