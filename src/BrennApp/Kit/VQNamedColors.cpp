/*
 * Resolves a colour name to one of two opaque values by walking a constant table from top to
 * bottom. The one-argument lookup asks VQUtil for the appearance on each call and hands it to the
 * two-argument one, so nothing is cached between calls. The name list walks the same table, so a
 * row added there shows up in lookups and in the list alike.
 */
#include "VQNamedColors.h"

#include "BrennApp/Common/VQUtil.h"

namespace {

struct NamedColor
{
    const char* name;
    QRgb light;
    QRgb dark;
};

// Toolbar backgrounds sit just off the window colour so that the hover look is a gentle
// lift; the banner colours keep white text readable in both appearances.
constexpr NamedColor kTable[] = {
    {VQNamedColors::toolbarBgColorNormal, qRgba(0xf4, 0xf5, 0xf7, 0xff),
     qRgba(0x2b, 0x2d, 0x31, 0xff)},
    {VQNamedColors::toolbarBgColorHighlighted, qRgba(0xe2, 0xe6, 0xea, 0xff),
     qRgba(0x3d, 0x41, 0x47, 0xff)},
    {VQNamedColors::toolbarTextColor, qRgba(0x4a, 0x50, 0x57, 0xff), qRgba(0xd8, 0xdc, 0xe0, 0xff)},
    {VQNamedColors::dropTargetInstructionTextColor, qRgba(0x8a, 0x95, 0x9e, 0xff),
     qRgba(0x9c, 0xa6, 0xae, 0xff)},
    {VQNamedColors::actionButtonTint, qRgba(0x5b, 0x8d, 0xd6, 0xff), qRgba(0x78, 0xa6, 0xe8, 0xff)},
    {VQNamedColors::hudColorInfo, qRgba(0x4f, 0x9a, 0x5a, 0xff), qRgba(0x3f, 0x85, 0x4b, 0xff)},
    {VQNamedColors::hudColorWarning, qRgba(0xe0, 0x97, 0x2b, 0xff), qRgba(0xc2, 0x80, 0x1f, 0xff)},
    {VQNamedColors::hudColorError, qRgba(0xd9, 0x4f, 0x4f, 0xff), qRgba(0xbc, 0x3d, 0x3d, 0xff)},
};

} // namespace

QColor VQNamedColors::color(const QString& name)
{
    return color(name, VQUtil::isDarkMode());
}

QColor VQNamedColors::color(const QString& name, bool dark)
{
    for (const NamedColor& entry : kTable) {
        // QLatin1String wraps the table's pointer without copying it. The comparison is
        // case-sensitive, so "hudcolorinfo" matches no row.
        if (name == QLatin1String(entry.name))
            return QColor::fromRgba(dark ? entry.dark : entry.light);
    }
    return QColor();
}

QStringList VQNamedColors::names()
{
    QStringList result;
    for (const NamedColor& entry : kTable)
        result << QString::fromLatin1(entry.name);
    return result;
}
