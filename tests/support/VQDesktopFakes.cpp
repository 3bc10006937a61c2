/*
 * Sends file URLs opened through QDesktopServices to an OpenedFiles object while it exists.
 */
#include "VQDesktopFakes.h"

#include <QDesktopServices>

namespace VQTest {

OpenedFiles::OpenedFiles()
{
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

OpenedFiles::~OpenedFiles()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

} // namespace VQTest
