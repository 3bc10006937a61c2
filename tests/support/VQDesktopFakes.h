// What the tests put in the desktop's place: a file manager that records what it was asked
// to reveal, and a handler of file URLs that records what was opened with the default
// application (installed for as long as it lives).
#pragma once

#include "BrennApp/Common/VQFileRevealer.h"

#include <QList>
#include <QObject>
#include <QUrl>

namespace VQTest {

class RecordingRevealer : public VQFileRevealer
{
public:
    /// Every file revealed, in order.
    QList<QUrl> revealed;
    /// The requests, each with its files.
    QList<QList<QUrl>> requests;
    void activateFileViewerSelectingURLs(const QList<QUrl>& urls) override
    {
        revealed += urls;
        requests.append(urls);
    }
};

class OpenedFiles : public QObject
{
    Q_OBJECT
public:
    OpenedFiles();
    ~OpenedFiles() override;
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

} // namespace VQTest
