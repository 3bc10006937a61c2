// A second process for the Permission pane's tests: prints the file-manager menu switches
// as the shared settings hold them, one "key=value" line each ("absent" when missing), in
// the private folders it inherits from the test that starts it.
#include "Shared/VQUserDefaults.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    VQUserDefaults* suite = VQUserDefaults::sharedSuite();
    if (!suite)
        return 2;
    for (const char* key : {"hideActionExtract", "hideActionPreview", "hideActionCompress"}) {
        const QVariant value = suite->value(QString::fromLatin1(key));
        const char* shown = !value.isValid()    ? "absent"
            : value.typeId() != QMetaType::Bool ? "not-a-boolean"
            : value.toBool()                    ? "true"
                                                : "false";
        std::printf("%s=%s\n", key, shown);
    }
    return 0;
}
