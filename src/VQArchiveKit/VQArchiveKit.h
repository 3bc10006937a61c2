// Library-wide symbols of VQArchiveKit: its version, the hooks through which the
// application supplies its localized texts and shows the library's one question of its
// own (the entry-name encoding), and the locale set-up every program needs.
#pragma once

#include "VQArchiveKitExport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QObject;

extern "C" {
extern VQARCHIVEKIT_EXPORT const double VQArchiveKitVersionNumber;
extern VQARCHIVEKIT_EXPORT const unsigned char VQArchiveKitVersionString[];
}

namespace VQArchiveKit {

/// Looks a localization key up. The library has no string tables of its own; the
/// application installs its lookup at start. Without one, the key itself comes back.
using Localizer = std::function<QString(const QString& key)>;
VQARCHIVEKIT_EXPORT void setLocalizer(Localizer localizer);
VQARCHIVEKIT_EXPORT QString localizedString(const QString& key);

/// The entry-name encoding question, ready to show: its texts and one item per encoding
/// that reads the name, titled with the name as it would read.
struct EncodingQuestion
{
    struct Item
    {
        QString title;
        /// What the presenter answers when the user picks this item.
        int tag = 0;
    };
    QString title;
    QString message;
    QString cancelText;
    QString okText;
    QList<Item> items;
    /// Index in items of the item to preselect.
    int selectedIndex = 0;
};

/// Shows the question on the GUI thread and returns the dialog it opened (or queued), or
/// nullptr when it can show none. The dialog calls answer once when it finishes: with the
/// tag of the chosen item for its OK button, with -1 for every other ending. The library
/// treats the dialog's destruction and quitting as a cancel itself.
using EncodingPresenter =
    std::function<QObject*(const EncodingQuestion& question, std::function<void(int tag)> answer)>;
/// Installs the presenter of the encoding question; without one the question is answered
/// as a cancel. The application installs one at start, next to its localizer.
VQARCHIVEKIT_EXPORT void setEncodingPresenter(EncodingPresenter presenter);
VQARCHIVEKIT_EXPORT EncodingPresenter encodingPresenter();

/// Sets LC_CTYPE to a UTF-8 locale. Call it in every main(), after the Qt application
/// object exists: in the C locale libarchive cannot convert UTF-8 entry names and
/// hands back no name at all.
VQARCHIVEKIT_EXPORT void ensureUtf8Ctype();

/// Sets TZ to systemTimeZone() when it is unset. Call it first in every main(), before
/// the Qt application object (and any other thread) exists. While TZ is unset the C
/// library looks at the zone file again at every conversion to local time, and
/// libarchive converts the time of every zip entry that way; with the zone named, times
/// stay as local as before and the conversions cost nothing.
VQARCHIVEKIT_EXPORT void ensureLocalTimeZone();

/// Starts the archive engine's helper program in the background and from then on keeps
/// one waiting for the next run, so that a run does not wait for a program start. Call it
/// in programs that read archives, after ensureLocalTimeZone(): a waiting helper has the
/// environment of its start, and a run whose environment differs starts its own.
VQARCHIVEKIT_EXPORT void prestartEngine();
/// Whether the helper that prestartEngine() started has loaded and waits. A benchmark
/// waits for it to time a run as the application's runs are: with a helper waiting.
VQARCHIVEKIT_EXPORT bool engineIsWaiting();

/// The TZ value naming the zone that the zone file at localtime holds: the zone's name
/// when the file is a link into a zone database ("Europe/Berlin"), else the file itself
/// (":/etc/localtime"), which the C library then reads once.
VQARCHIVEKIT_EXPORT QByteArray
systemTimeZone(const QString& localtime = QStringLiteral("/etc/localtime"));

} // namespace VQArchiveKit
