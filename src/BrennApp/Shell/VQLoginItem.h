// The login item: the desktop's autostart entry that starts the login helper when the
// user logs in. Only an entry this class wrote (it carries a marker key) is ever changed
// or removed; an entry of the same name from the system folders is switched off by a
// user entry that hides it. The application delegate and the switches call it.
#pragma once

#include <QString>
#include <QStringList>

class VQLoginItem
{
public:
    /// The marker key of our entries.
    static constexpr char kMarkerKey[] = "X-BrennApp-LoginItem";

    struct Result
    {
        bool ok = false;
        QString error; // what went wrong, for the user
    };

    /// The helper next to the running program, the user's autostart folder and the
    /// system's, as the desktop defines them.
    VQLoginItem();
    VQLoginItem(QString helperProgram, QString autostartFolder, QStringList systemFolders);

    /// The entry's file name: the helper's identifier with ".desktop".
    static QString entryFileName();
    QString entryPath() const;
    QString helperProgram() const { return m_helperProgram; }

    /// Writes (on) or removes or hides (off) the entry. The file is replaced atomically.
    Result setEnabled(bool enabled);
    /// Whether our entry is there and not hidden.
    bool isEnabled() const;

    /// The Exec line that starts program with no arguments, quoted as desktop entries
    /// require (reserved characters quoted, '%' doubled, backslashes escaped twice).
    static QString execValue(const QString& program);
    /// The whole entry written for program.
    static QByteArray entryText(const QString& program, bool hidden);

private:
    enum class Owner { none, ours, foreign };
    Owner ownerOf(const QString& path) const;
    bool systemEntryExists() const;
    Result write(const QByteArray& text);

    QString m_helperProgram;
    QString m_autostartFolder;
    QStringList m_systemFolders;
};
