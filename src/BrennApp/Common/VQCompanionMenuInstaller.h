// The real set-up of the file managers' menus: runs "brenn-fm install-menus" (the
// companion next to the application, else the one on PATH) with an argument list and
// reads the file managers it set up from its output, one name a line.
#pragma once

#include "VQFileManagerMenus.h"

class VQCompanionMenuInstaller : public VQFileManagerMenus
{
public:
    /// program: the companion to run; empty finds it next to the application or on PATH.
    explicit VQCompanionMenuInstaller(QString program = QString(), int timeoutMs = 30000);

    void installMenus(QObject* context, Completion done) override;

    /// The companion's program, empty when there is none.
    QString program() const;
    /// What its output means: one file manager a line, blank lines and blanks around a
    /// name ignored, each name once.
    static QStringList fileManagersFromOutput(const QByteArray& output);

private:
    QString m_program;
    int m_timeoutMs;
};
