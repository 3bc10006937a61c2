// The file-manager menu commands of this user (service menus, scripts and actions that run
// the companion brenn-fm). The welcome page and the Permission pane set them up or take them
// away; the real form runs the companion, tests put a fake in its place.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct VQFileManagerMenusResult
{
    /// The command ran and did what was asked.
    bool ok = false;
    /// The file managers whose menus are in place after the call ("Dolphin", "Nautilus", ...).
    QStringList fileManagers;
    /// What the user must still do, one plain-text line each (a package, a restart).
    QStringList notes;
    /// Why the call failed, as plain text; empty on success.
    QString error;
};

class VQFileManagerMenus
{
public:
    using Done = std::function<void(const VQFileManagerMenusResult& result)>;
    virtual ~VQFileManagerMenus() = default;

    /// Writes (or rewrites) the menus of every file manager found. Returns at once; done runs
    /// on the GUI thread. The silent form answers that the menus are not available.
    virtual void install(Done done);
    /// Removes the menus that install wrote, and only those. Same threads as install.
    virtual void remove(Done done);
    /// Which file managers have our menus now. Same threads as install.
    virtual void queryStatus(Done done);
    /// Rewrites the menus already in place after their switches changed; does nothing where
    /// none are in place. Same threads as install.
    virtual void refresh(Done done);

    /// The form the application uses: the installed one, else the silent one.
    static VQFileManagerMenus& shared();
    /// Installs the real form; the caller keeps ownership. Null restores the silent one.
    static void setShared(VQFileManagerMenus* menus);
};
