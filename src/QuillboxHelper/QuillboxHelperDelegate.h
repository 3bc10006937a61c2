// The login helper's whole behaviour. Started by the login item, it starts BrennApp
// unless BrennApp already runs, then waits until BrennApp tells it to quit ("KillLaucher",
// naming BrennApp, sent by the owner of BrennApp's bus name); any other message is
// ignored. It shows no window and needs nothing but the session bus.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>

class QuillboxHelperDelegate : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    /// Starts the application when needed. True when the helper is to keep running.
    bool applicationDidFinishLaunching();
    /// The application's program, next to the helper's.
    static QString applicationProgram();

public slots:
    void killLaucher(const QString& object);

private:
    bool applicationRuns() const;
};
