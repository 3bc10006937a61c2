/*
 * Reads the list once from left to right into a size and two paths, so "-s SIZE" may stand before,
 * between or after the paths, and gives none at the first argument that does not fit.
 */
#include "ThumbnailArguments.h"

std::optional<ThumbnailArguments> ThumbnailArguments::parse(const QStringList& arguments)
{
    ThumbnailArguments parsed;
    QStringList paths;
    bool haveSize = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("-s")) {
            if (haveSize || i + 1 >= arguments.size())
                return std::nullopt;
            bool ok = false;
            const QString text = arguments.at(++i);
            // Digits only: toInt would take " 12" and "+12".
            for (QChar c : text) {
                // isDigit alone would let digits of other scripts through. An empty text passes
                // this loop and is refused by toInt below.
                if (!c.isDigit() || c.unicode() > 0x7f)
                    return std::nullopt;
            }
            parsed.size = text.toInt(&ok);
            if (!ok || parsed.size < 1)
                return std::nullopt;
            haveSize = true;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            return std::nullopt;
        } else {
            paths.append(argument);
        }
    }
    if (!haveSize || paths.size() != 2 || paths.at(0).isEmpty() || paths.at(1).isEmpty())
        return std::nullopt;
    parsed.input = paths.at(0);
    parsed.output = paths.at(1);
    return parsed;
}
