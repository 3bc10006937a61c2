/*
 * Answers each command with a failure result, which is what callers get until setShared() puts
 * another object in place. The four commands share answerUnavailable, so none of them touches the
 * system.
 */
#include "VQFileManagerMenus.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {
VQFileManagerMenus* installed = nullptr;

void answerUnavailable(const VQFileManagerMenus::Done& done)
{
    if (!done)
        return;
    // Answered from the event loop, as the real form does, so callers see one order.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [done] {
            // ok keeps its default of false and both lists stay empty, so only error tells the
            // caller anything.
            VQFileManagerMenusResult result;
            result.error = QStringLiteral("The file-manager commands are not available.");
            done(result);
        },
        Qt::QueuedConnection);
}
} // namespace

void VQFileManagerMenus::install(Done done)
{
    answerUnavailable(done);
}

void VQFileManagerMenus::remove(Done done)
{
    answerUnavailable(done);
}

void VQFileManagerMenus::queryStatus(Done done)
{
    answerUnavailable(done);
}

void VQFileManagerMenus::refresh(Done done)
{
    answerUnavailable(done);
}

VQFileManagerMenus& VQFileManagerMenus::shared()
{
    static VQFileManagerMenus silent;
    return installed ? *installed : silent;
}

void VQFileManagerMenus::setShared(VQFileManagerMenus* menus)
{
    installed = menus;
}
