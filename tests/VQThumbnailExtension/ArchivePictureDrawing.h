// The archive picture of the thumbnailer as the interface kit draws it, at one size: the
// program that made the committed pictures and the test that checks them both draw here.
#pragma once

#include <QImage>

namespace ArchivePictureDrawing {

/// The kit's archive drawing on a transparent square of size pixels a side.
QImage draw(int size);

} // namespace ArchivePictureDrawing
