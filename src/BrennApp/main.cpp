// BrennApp's entry point.
#include "BrennApp/Common/StringLocalized.h"
#include "VQArchiveKit/VQArchiveKit.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    VQArchiveKit::ensureUtf8Ctype();
    QApplication::setApplicationName(QStringLiteral("BrennApp"));
    installLocalizer();
    std::fprintf(stdout, "BrennApp is built; its main window does not exist yet.\n");
    return 0;
}
