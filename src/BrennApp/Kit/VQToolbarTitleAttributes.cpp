/*
 * One font, built on first use, both measures the titles and is handed out, so button widths match
 * titles drawn with it.
 */
#include "VQToolbarTitleAttributes.h"

#include <QFontMetricsF>
#include <QSize>

#include <cmath>

const QFont& toolbarTitleAttributes()
{
    static const QFont font = [] {
        QFont made(QStringLiteral("Avenir Next"));
        made.setWeight(QFont::Medium);
        made.setPointSizeF(10);
        return made;
    }();
    return font;
}

QSize toolbarButtonSize(const QString& title)
{
    const qreal width = QFontMetricsF(toolbarTitleAttributes()).horizontalAdvance(title);
    // Rounded up so that the title fits: a width of 60.3 gives 81, while 40 gives 60 and is raised
    // to 68.
    return QSize(std::max(68, int(std::ceil(width + 20))), 45);
}
