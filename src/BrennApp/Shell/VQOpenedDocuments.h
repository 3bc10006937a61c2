// The files and links the application is asked to open come from outside (the command
// line, the desktop, another launch): this turns arguments into links and keeps only what
// is safe to take: existing local files and folders, never FIFOs, devices or sockets,
// a bounded number of them, and the file-manager request link written exactly.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace VQOpenedDocuments {

/// At most this many files are taken from one request.
inline constexpr int kMaxFiles = 1000;

/// Command-line arguments as links: "scheme://…" and "file:…" as they are, anything else
/// as a path relative to workingDirectory. Arguments that make no valid link are dropped.
QList<QUrl> fromArguments(const QStringList& arguments, const QString& workingDirectory);

/// Whether url is the link that announces a pending file-manager request
/// ("brennveloq://rightMenu"; scheme and host in any case, nothing else in it).
bool isFinderRequestURL(const QUrl& url);

/// The local files and folders among urls that exist (a link counts by what it points
/// to), at most kMaxFiles, in order. Reads the disk: call it off the GUI thread.
QList<QUrl> existingLocalFiles(const QList<QUrl>& urls);

} // namespace VQOpenedDocuments
