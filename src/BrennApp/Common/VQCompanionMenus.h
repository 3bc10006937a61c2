// The real file-manager menus: runs the companion brenn-fm (install-menus, remove-menus,
// menus-status) without waiting on it and reads its machine-readable answer. The shell
// installs it at start-up; the Permission pane and the welcome page reach it through
// VQFileManagerMenus::shared().
#pragma once

#include "VQFileManagerMenus.h"

#include <QString>
#include <QStringList>

class VQCompanionMenus : public VQFileManagerMenus
{
public:
    /// program: the companion to run; empty means brenn-fm next to the running program.
    explicit VQCompanionMenus(QString program = QString());

    void install(Done done) override;
    void remove(Done done) override;
    void queryStatus(Done done) override;
    void refresh(Done done) override;

    QString program() const { return m_program; }
    /// A run that takes longer than this is ended and reported as failed.
    static constexpr int timeoutMs = 30000;

    /// The result of the companion's JSON answer; a failure when it is no such answer.
    static VQFileManagerMenusResult resultFromAnswer(const QByteArray& answer, int exitCode);

private:
    void run(const QStringList& arguments, Done done);

    QString m_program;
};
