// A QR code drawn at run time from a text: dark modules on white with the standard quiet
// zone of four modules, sharp at any size.
#pragma once

#include <QImage>
#include <QString>

namespace VQQRCode {

/// The modules of text's code (true = dark), width x width; empty when the text cannot
/// be encoded (empty, or too long for a QR code).
struct Modules
{
    int width = 0;
    QList<bool> dark;
    bool isDark(int x, int y) const { return dark.at(y * width + x); }
};
Modules encode(const QString& text);

/// The code as a picture of modulePixels per module (quiet zone included); a null image
/// when the text cannot be encoded.
QImage image(const QString& text, int modulePixels);

} // namespace VQQRCode
