// The file-type lists under the names the preview's type filter knows them by.
#pragma once

#include "FileTypeLists.h"

class LocalFileInformationGenerator
{
public:
    static const QStringList& mediaTypes() { return FileTypeLists::videoExtensions(); }
    static const QStringList& audioTypes() { return FileTypeLists::audioExtensions(); }
    static const QStringList& imageTypes() { return FileTypeLists::imageExtensions(); }
    static const QStringList& documentTypes() { return FileTypeLists::documentExtensions(); }
};
