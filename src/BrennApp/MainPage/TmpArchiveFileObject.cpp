/*
 * Fills in the row values of a zip that does not exist on disk yet, using only its path: the name
 * is the last path component and the size is a fixed "--". The icon is painted in code and shared
 * by all objects.
 */
#include "TmpArchiveFileObject.h"

#include "BrennApp/Common/StringLocalized.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

TmpArchiveFileObject::TmpArchiveFileObject(const QString& path)
    : m_icon(archiveIcon())
    , m_name(QFileInfo(path).fileName())
    , m_path(path)
    , m_type(localized(typeKey))
    , m_size(QStringLiteral("--"))
{ }

QIcon TmpArchiveFileObject::archiveIcon()
{
    // Drawn once: a closed box with a zipper down its middle.
    static const QIcon icon = [] {
        // Pixmaps need the GUI application, so the first call must come after it has been created.
        QIcon made;
        for (int side : {16, 32, 64}) {
            QPixmap pixmap(side, side);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            // Shapes use a 64-unit grid; at 16 pixels the scale is 0.25 and the 48-unit box
            // becomes 12 pixels wide.
            p.scale(side / 64.0, side / 64.0);
            QPainterPath box;
            box.addRoundedRect(QRectF(8, 6, 48, 54), 6, 6);
            p.fillPath(box, QColor(0xE8, 0xB0, 0x4B));
            p.setPen(QPen(QColor(0x9A, 0x6A, 0x1C), 2));
            p.drawPath(box);
            p.fillRect(QRectF(28, 6, 8, 30), QColor(0x5A, 0x5A, 0x5A));
            for (int y = 8; y < 34; y += 6)
                p.fillRect(QRectF(y % 12 == 8 ? 26 : 32, y, 6, 3), QColor(0xD0, 0xD0, 0xD0));
            p.setBrush(QColor(0x5A, 0x5A, 0x5A));
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRectF(26, 36, 12, 14), 3, 3);
            made.addPixmap(pixmap);
        }
        return made;
    }();
    return icon;
}
