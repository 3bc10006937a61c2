/*
 * Turns a text into a QR code with libqrencode and paints it. encode() copies the library's result
 * into a plain grid, row by row from the top left, and image() draws that grid. A failure in
 * encode() shows as a width of 0, which image() turns into a null image.
 */
#include "VQQRCode.h"

#include <QPainter>

#include <memory>
#include <qrencode.h>

namespace VQQRCode {

namespace {
constexpr int kQuietZoneModules = 4;
}

Modules encode(const QString& text)
{
    Modules modules;
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return modules;
    // Byte mode keeps an address exactly as it is (letter case included); level M
    // survives a phone camera at an angle.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code || code->width <= 0)
        return modules;
    modules.width = code->width;
    modules.dark.reserve(code->width * code->width);
    // The library packs several flags into the byte of a module; bit 0 is the one that says dark.
    for (int i = 0; i < code->width * code->width; ++i)
        modules.dark.append((code->data[i] & 1) != 0);
    return modules;
}

QImage image(const QString& text, int modulePixels)
{
    const Modules modules = encode(text);
    if (modules.width == 0 || modulePixels <= 0)
        return QImage();
    // The quiet zone counts on both sides: 21 modules at 4 pixels give (21 + 8) * 4 = 116 pixels.
    const int side = (modules.width + 2 * kQuietZoneModules) * modulePixels;
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (int y = 0; y < modules.width; ++y) {
        for (int x = 0; x < modules.width; ++x) {
            if (modules.isDark(x, y))
                painter.fillRect((x + kQuietZoneModules) * modulePixels,
                                 (y + kQuietZoneModules) * modulePixels, modulePixels, modulePixels,
                                 Qt::black);
        }
    }
    return picture;
}

} // namespace VQQRCode
