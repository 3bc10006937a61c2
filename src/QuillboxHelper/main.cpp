// The login helper's entry point: a window-less program that the login item starts.
#include "QuillboxHelperDelegate.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QuillboxHelper"));
    QuillboxHelperDelegate delegate;
    if (!delegate.applicationDidFinishLaunching())
        return 0;
    return app.exec();
}
