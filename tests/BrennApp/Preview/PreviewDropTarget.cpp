// A drop target for the drag-out test: a window that takes file URLs as a simple file
// manager does, and copies the files into a folder a while after the drop (as a slow
// target would, long after the source's drag has ended). It tells what happens on
// standard output, one line each: "ready X Y W H", "dropped N ACTIONS", "dndextract SERVICE
// PATH" (when the drag offers that protocol), "copied NAME", "failed NAME", "done".
//
//   preview_drop_target FOLDER [DELAY_MS]
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <filesystem>

namespace {

void say(const QString& line)
{
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString actionNames(Qt::DropActions actions)
{
    QStringList names;
    if (actions & Qt::CopyAction)
        names.append(QStringLiteral("copy"));
    if (actions & Qt::MoveAction)
        names.append(QStringLiteral("move"));
    if (actions & Qt::LinkAction)
        names.append(QStringLiteral("link"));
    return names.join(QLatin1Char(','));
}

class DropTarget : public QWidget
{
public:
    DropTarget(QString folder, int delayMs)
        : m_folder(std::move(folder))
        , m_delayMs(delayMs)
    {
        setWindowTitle(QStringLiteral("Drop target"));
        setAcceptDrops(true);
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(200, 230, 200));
        setPalette(colours);
    }

protected:
    void showEvent(QShowEvent*) override
    {
        QTimer::singleShot(200, this, [this] {
            const QPoint at = mapToGlobal(QPoint(0, 0));
            say(QStringLiteral("ready %1 %2 %3 %4")
                    .arg(at.x())
                    .arg(at.y())
                    .arg(width())
                    .arg(height()));
        });
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        const QMimeData* data = event->mimeData();
        const QList<QUrl> urls = data->urls();
        say(QStringLiteral("dropped %1 %2")
                .arg(urls.size())
                .arg(actionNames(event->possibleActions())));
        // A file manager that speaks the drag-extract protocol would call this object.
        const QString service = QStringLiteral("application/x-kde-ark-dndextract-service");
        const QString path = QStringLiteral("application/x-kde-ark-dndextract-path");
        if (data->hasFormat(service) && data->hasFormat(path))
            say(QStringLiteral("dndextract %1 %2")
                    .arg(QString::fromUtf8(data->data(service)),
                         QString::fromUtf8(data->data(path))));
        event->setDropAction(Qt::CopyAction);
        event->accept();
        QTimer::singleShot(m_delayMs, this, [this, urls] { copy(urls); });
    }

private:
    void copy(const QList<QUrl>& urls)
    {
        for (const QUrl& url : urls) {
            const QString source = url.toLocalFile();
            const QString name = QFileInfo(source).fileName();
            std::error_code error;
            std::filesystem::copy(
                QFile::encodeName(source).toStdString(),
                QFile::encodeName(m_folder + QLatin1Char('/') + name).toStdString(),
                std::filesystem::copy_options::recursive, error);
            say((error ? QStringLiteral("failed ") : QStringLiteral("copied ")) + name);
        }
        say(QStringLiteral("done"));
    }

    QString m_folder;
    int m_delayMs;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2)
        return 2;
    DropTarget target(arguments.at(1), arguments.size() > 2 ? arguments.at(2).toInt() : 0);
    target.setGeometry(900, 100, 400, 300);
    target.show();
    return app.exec();
}
