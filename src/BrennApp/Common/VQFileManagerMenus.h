// Sets up the commands that BrennApp adds to the file managers' context menus, for this
// user. The welcome window's first page asks for it; the real form hands the work to the
// file-manager companion, tests put a fake in its place.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

struct VQFileManagerMenusResult
{
    bool ok = false;
    /// The file managers that now show the commands, as the companion names them
    /// ("dolphin", "nautilus", "nemo", "caja", ...), in its order.
    QStringList fileManagers;
    /// Why it failed, for the user; empty when ok.
    QString error;
};

class VQFileManagerMenus
{
public:
    using Completion = std::function<void(const VQFileManagerMenusResult& result)>;

    virtual ~VQFileManagerMenus() = default;

    /// Starts setting up the menus and returns at once. done runs once, later, on the GUI
    /// thread, unless context is destroyed first.
    virtual void installMenus(QObject* context, Completion done) = 0;

    /// The set-up the application uses: the installed one, else the companion's.
    static VQFileManagerMenus& shared();
    /// Replaces the shared set-up; the caller keeps ownership. Null restores the real one.
    static void setShared(VQFileManagerMenus* menus);
};
