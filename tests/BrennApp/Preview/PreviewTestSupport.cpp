#include "PreviewTestSupport.h"

#include "BrennApp/Kit/HUDNSView.h"
#include "BrennApp/Preview/ArchiveEntryFilterModel.h"
#include "BrennApp/Preview/ArchivePreviewViewController.h"
#include "BrennApp/Preview/ArchivePreviewWindowController.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace PreviewTest {

namespace {

// Reads the entries from a JSON file and writes the archive with the standard library,
// which takes any name as it is.
const char* const kWriter = R"PY(
import base64, io, json, sys, tarfile, time, zipfile
kind, archive, spec = sys.argv[1], sys.argv[2], sys.argv[3]
entries = json.load(open(spec))
if kind == 'zip':
    with zipfile.ZipFile(archive, 'w', zipfile.ZIP_STORED) as z:
        for e in entries:
            info = zipfile.ZipInfo(e['name'] + ('/' if e['folder'] and not e['name'].endswith('/') else ''))
            info.date_time = (2020, 1, 2, 3, 4, 6)
            mode = e['mode'] or (0o755 if e['folder'] else 0o644)
            info.external_attr = ((0o040000 if e['folder'] else 0o100000) | mode) << 16
            info.create_system = 3
            z.writestr(info, b'' if e['folder'] else base64.b64decode(e['data']))
else:
    with tarfile.open(archive, 'w:' + kind[3:]) as t:
        for e in entries:
            info = tarfile.TarInfo(e['name'])
            info.mtime = 1577934246
            data = base64.b64decode(e['data'])
            if e['folder']:
                info.type = tarfile.DIRTYPE
                info.mode = e['mode'] or 0o755
                t.addfile(info)
            else:
                info.size = len(data)
                info.mode = e['mode'] or 0o644
                t.addfile(info, io.BytesIO(data))
)PY";

bool write(const QString& kind, const QString& archive, const QList<Entry>& entries)
{
    QJsonArray list;
    for (const Entry& entry : entries) {
        list.append(QJsonObject{{"name", entry.name},
                                {"data", QString::fromLatin1(entry.data.toBase64())},
                                {"folder", entry.folder},
                                {"mode", entry.mode}});
    }
    QTemporaryDir dir;
    const QString spec = dir.filePath(QStringLiteral("entries.json"));
    QDir().mkpath(QFileInfo(archive).absolutePath());
    if (!VQTest::writeFile(spec, QJsonDocument(list).toJson(QJsonDocument::Compact)))
        return false;
    QByteArray output;
    const int code =
        VQTest::runTool(QStringLiteral("python3"),
                        {QStringLiteral("-c"), QString::fromUtf8(kWriter), kind, archive, spec},
                        QString(), &output);
    if (code != 0)
        qWarning() << "python3 failed:" << output;
    return code == 0;
}

} // namespace

bool makeZip(const QString& archive, const QList<Entry>& entries)
{
    return write(QStringLiteral("zip"), archive, entries);
}

bool makeTar(const QString& archive, const QList<Entry>& entries, const QString& compression)
{
    return write(QStringLiteral("tar") + compression, archive, entries);
}

bool makeAesZip(const QString& archive, const QList<Entry>& files, const QString& password)
{
    QTemporaryDir source;
    QStringList names;
    for (const Entry& file : files) {
        if (!VQTest::writeFile(source.filePath(file.name), file.data))
            return false;
        names.append(file.name);
    }
    QDir().mkpath(QFileInfo(archive).absolutePath());
    QByteArray output;
    const int code = VQTest::runTool(
        QStringLiteral("7zz"),
        QStringList{"a", "-tzip", "-bd", "-mem=AES256", "-p" + password, archive} + names,
        source.path(), &output);
    if (code != 0)
        qWarning() << "7zz failed:" << output;
    return code == 0;
}

Listed list(const VQLAPreviewWrapperPtr& wrapper, const QString& archive)
{
    Listed result;
    bool done = false;
    wrapper->loadPreviewArchiveItems(
        archive, [&](const QList<VQLAArchiveFileItemPtr>& items, bool ok, VQLABaseWrapper* w) {
            result.roots = items;
            result.ok = ok;
            result.wrapper = w;
            done = true;
        });
    VQTest::waitUntil([&] { return done; });
    return result;
}

QStringList visiblePaths(QAbstractItemModel& model)
{
    QStringList paths;
    // Depth first in the model's order, without recursion.
    struct Pending
    {
        QModelIndex index;
        QString prefix;
    };
    QList<Pending> stack;
    for (int row = model.rowCount() - 1; row >= 0; --row)
        stack.append({model.index(row, 0), QString()});
    while (!stack.isEmpty()) {
        const Pending next = stack.takeLast();
        const QString path = next.prefix + next.index.data().toString();
        paths.append(path);
        for (int row = model.rowCount(next.index) - 1; row >= 0; --row)
            stack.append({model.index(row, 0, next.index), path + QLatin1Char('/')});
    }
    return paths;
}

QStringList hudTexts(QWidget* host)
{
    QStringList texts;
    for (HUDNSView* banner : host->findChildren<HUDNSView*>(Qt::FindDirectChildrenOnly)) {
        for (QLabel* label : banner->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                texts.append(label->text());
        }
    }
    return texts;
}

QStringList alertTexts(QWidget* window)
{
    QStringList texts;
    for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
        if (box->isVisible())
            texts.append(box->text());
    }
    return texts;
}

QModelIndex indexOfPath(ArchivePreviewViewController* content, const QString& path)
{
    QAbstractItemModel* model = content->filterModel();
    QModelIndex parent;
    QModelIndex found;
    for (const QString& name : path.split('/')) {
        found = QModelIndex();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data().toString() == name)
                found = index;
        }
        if (!found.isValid())
            return QModelIndex();
        parent = found;
    }
    return found;
}

void selectEntries(ArchivePreviewViewController* content, const QStringList& paths)
{
    QItemSelectionModel* selection = content->archiveContentListView()->selectionModel();
    selection->clearSelection();
    for (const QString& path : paths) {
        const QModelIndex index = indexOfPath(content, path);
        QVERIFY2(index.isValid(), qPrintable(path));
        selection->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

ArchivePreviewWindowController* openListedWindow(const QString& archive)
{
    ArchivePreviewWindowController* window =
        ArchivePreviewWindowController::showPreviewWindow(archive);
    if (!window)
        return nullptr;
    ArchivePreviewViewController* content = window->archiverPreviewViewController();
    if (!VQTest::waitUntil([&] { return !content->isListing(); }))
        qWarning() << "the listing did not end";
    return window;
}

void RecordingAnalytics::trackEvent(const QString& name, const QMap<QString, QString>&)
{
    QMutexLocker lock(&m_mutex);
    m_events.append(name);
}

QStringList RecordingAnalytics::events() const
{
    QMutexLocker lock(&m_mutex);
    return m_events;
}

void AnsweringChooser::beginSheetModal(QWidget*, const VQFileChooserOptions& options,
                                       std::function<void(const QList<QUrl>&)> done)
{
    asked.append(options);
    const QList<QUrl> urls = answer ? QList<QUrl>{*answer} : QList<QUrl>();
    QMetaObject::invokeMethod(
        qApp, [done, urls] { done(urls); }, Qt::QueuedConnection);
}

FileUrlHandler::FileUrlHandler()
{
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

FileUrlHandler::~FileUrlHandler()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

} // namespace PreviewTest
