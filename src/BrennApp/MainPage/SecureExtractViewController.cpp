/*
 * Lets the user choose between removing and keeping the risky files of an extracted folder.
 * present() builds the dialog on the heap, turns the relative paths into table rows and hands the
 * dialog to the sheet queue; one of the two buttons, Escape or closing the window then ends it.
 * m_finished makes the first choice final, and m_removing decides whether closing or the end of
 * the removal deletes the dialog. The removal is a static function working on copies, so the
 * worker thread touches no widget, and its report returns to the GUI thread through a queued call.
 */
#include "SecureExtractViewController.h"

#include "IsURLInside.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQFileRevealer.h"
#include "BrennApp/Common/VQSheetQueue.h"
#include "BrennApp/Common/VQTrash.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/CancelSecureExtractButton.h"
#include "BrennApp/Kit/SecureExtractButton.h"

#include "VQArchiveKit/VQFileControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTableWidget>
#include <QThreadPool>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// The level's mark beside its text ("high_risk_level" / "low_risk_level").
QIcon riskLevelImage(SuspiciousRiskLevel level)
{
    // Drawn at 32 pixels although the table shows icons at 16, so the mark stays sharp on a screen
    // with two device pixels per point.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(level == SuspiciousRiskLevel::high ? QColor(0xe0, 0x46, 0x3c)
                                                        : QColor(0xf0, 0xa0, 0x30));
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(16, 8), QPointF(16, 18));
    // The round cap of the 4-wide pen turns this single point into the dot of the exclamation
    // mark.
    painter.drawPoint(QPointF(16, 24));
    // The painter must let go of the pixmap before the icon takes its copy.
    painter.end();
    return QIcon(pixmap);
}

QString levelText(SuspiciousRiskLevel level)
{
    return level == SuspiciousRiskLevel::high ? localized("SuspiciousFileObject.RiskLevel.High")
                                              : localized("SuspiciousFileObject.RiskLevel.Low");
}

QString typeText(SuspiciousRiskType type)
{
    return type == SuspiciousRiskType::executableBinary
        ? localized("SuspiciousFileObject.FileType.baniry")
        : localized("SuspiciousFileObject.FileType.weblink");
}

QTableWidgetItem* readOnlyItem(const QString& text)
{
    // Table items show their text as it is; names from an archive are never markup.
    auto* item = new QTableWidgetItem(text);
    // Setting the flags outright drops ItemIsEditable, which a new table item has by default; rows
    // can still be selected.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

bool existsOrIsLink(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows a link and is false when its target is gone, so the second test is what
    // finds a dangling link.
    return info.exists() || info.isSymLink();
}

} // namespace

SecureExtractViewController::SecureExtractViewController(QWidget* parent)
    : QDialog(parent)
    , m_tableview(new QTableWidget(0, 3, this))
    , m_pageTitle(new QLabel(this))
    , m_pageSubTitle(new QLabel(this))
    , m_trashNote(new QLabel(this))
    , m_secureExtractBtn(new SecureExtractButton(this))
    , m_cancelBtn(new CancelSecureExtractButton(this))
{
    for (QLabel* label : {m_pageTitle, m_pageSubTitle, m_trashNote}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    QFont title = m_pageTitle->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.2);
    m_pageTitle->setFont(title);
    m_tableview->verticalHeader()->hide();
    m_tableview->horizontalHeader()->setSectionResizeMode(pathColumn, QHeaderView::Stretch);
    m_tableview->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableview->setIconSize(QSize(16, 16));
    m_tableview->setMinimumSize(520, 200);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one of them. Neither removing nor keeping should follow from a stray key.
    m_secureExtractBtn->setAutoDefault(false);
    m_cancelBtn->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelBtn);
    buttons->addWidget(m_secureExtractBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pageTitle);
    layout->addWidget(m_pageSubTitle);
    layout->addWidget(m_tableview, 1);
    layout->addWidget(m_trashNote);
    layout->addLayout(buttons);

    connect(m_cancelBtn, &QPushButton::clicked, this, &SecureExtractViewController::pressCancel);
    connect(m_secureExtractBtn, &QPushButton::clicked, this,
            &SecureExtractViewController::pressExtract);
    // Covers both ways of closing. After a cancel the dialog goes here; after a secure extract it
    // has to outlive its closing, because the worker's report is still to be emitted from it.
    connect(this, &QDialog::finished, this, [this] {
        if (!m_removing)
            deleteLater();
    });
}

SecureExtractViewController*
SecureExtractViewController::present(QWidget* presenter, const QStringList& suspiciousPaths,
                                     const QString& folderPath, std::function<void()> onCancel)
{
    auto* sheet = new SecureExtractViewController(presenter ? presenter->window() : nullptr);
    // An empty folder path leaves m_folderPath unset. Nothing is revealed then, and removeFiles
    // keeps all the files.
    if (!folderPath.isEmpty())
        sheet->m_folderPath = folderPath;
    sheet->m_onCancelAction = std::move(onCancel);
    for (const QString& relative : suspiciousPaths) {
        const std::optional<VQLocalFileItem> item =
            VQLocalFileItem::fromPath(folderPath + QLatin1Char('/') + relative);
        if (!item)
            continue;
        // The kind is judged by the name alone: an executable name gives high risk, and whatever
        // else the scan listed is shown as a low-risk web link.
        const bool executable = VQFileControl::checkNameTypeForEXE(item->name());
        sheet->m_suspiciousFiles.append(SuspiciousFileObject{
            executable ? SuspiciousRiskLevel::high : SuspiciousRiskLevel::low,
            executable ? SuspiciousRiskType::executableBinary : SuspiciousRiskType::webLink,
            relative, *item});
    }
    // Comes after the loop because fillTable() reads m_suspiciousFiles; rows for files added later
    // would need another fillTable().
    sheet->setupUI();
    VQSheetQueue::present(presenter, sheet);
    return sheet;
}

void SecureExtractViewController::setupUI()
{
    setWindowTitle(localized("SecureExtractViewController.pageTitle"));
    m_pageTitle->setText(localized("SecureExtractViewController.pageTitle"));
    m_pageSubTitle->setText(localized("SecureExtractViewController.pageSubTitle"));
    m_trashNote->setText(localized("SecureExtractViewController.trashNote"));
    m_tableview->setHorizontalHeaderLabels({localized("SecureExtractViewController.levelColumn"),
                                            localized("SecureExtractViewController.pathColumn"),
                                            localized("SecureExtractViewController.typeColumn")});
    fillTable();
}

void SecureExtractViewController::fillTable()
{
    m_tableview->setRowCount(int(m_suspiciousFiles.size()));
    for (int row = 0; row < m_suspiciousFiles.size(); ++row) {
        const SuspiciousFileObject& file = m_suspiciousFiles.at(row);
        QTableWidgetItem* level = readOnlyItem(levelText(file.riskLevel));
        level->setIcon(riskLevelImage(file.riskLevel));
        m_tableview->setItem(row, levelColumn, level);
        m_tableview->setItem(row, pathColumn, readOnlyItem(file.archivePath));
        m_tableview->setItem(row, typeColumn, readOnlyItem(typeText(file.suspiciousType)));
    }
    m_tableview->resizeColumnToContents(levelColumn);
    m_tableview->resizeColumnToContents(typeColumn);
}

void SecureExtractViewController::pressCancel()
{
    if (m_finished)
        return;
    m_finished = true;
    // The base class version is called by name. The override leads back to pressCancel(), which
    // would return at once because m_finished is set, and the sheet would stay open.
    QDialog::reject();
    // The dialog is still alive here: the deleteLater() set off by closing waits until control is
    // back in the event loop.
    if (m_onCancelAction)
        m_onCancelAction();
}

void SecureExtractViewController::reject()
{
    // QDialog sends Escape and the closing of the window here, so both also run the cancel action.
    // Once a choice has been made the call does nothing.
    pressCancel();
}

void SecureExtractViewController::pressExtract()
{
    if (m_finished)
        return;
    m_finished = true;
    secureExtract();
}

void SecureExtractViewController::secureExtract()
{
    // Must be set before accept() below, which emits finished(). Otherwise the dialog would be
    // deleted on closing and removalFinished would have no sender.
    m_removing = true;
    // The worker gets its own copies of the list and the folder, so it needs nothing from the
    // dialog, which may go away with its parent window during the removal.
    const QList<SuspiciousFileObject> files = m_suspiciousFiles;
    const QString folder = m_folderPath.value_or(QString());
    QPointer<SecureExtractViewController> self(this);
    QThreadPool::globalInstance()->start([self, files, folder] {
        const RemovalReport report = removeFiles(files, folder, VQTrash::shared());
        QMetaObject::invokeMethod(
            qApp,
            [self, report] {
                // Tested on the GUI thread, where the dialog is also destroyed, so it cannot
                // vanish between this test and the emit. If it is gone the report is dropped, but
                // the removal has still been carried out.
                if (!self)
                    return;
                emit self->removalFinished(report);
                self->deleteLater();
            },
            Qt::QueuedConnection);
    });
    // Closes the sheet without waiting for the worker. The folder revealed next may therefore
    // still show files that are about to go.
    QDialog::accept();
    if (m_folderPath && VQUtil::boolForKey(VQSettingsKeys::OpenTargetExtractFolder))
        VQFileRevealer::shared().activateFileViewerSelectingURLs(
            {QUrl::fromLocalFile(*m_folderPath)});
}

void SecureExtractViewController::removeSuspiciousFiles()
{
    // Blocks until the last file is dealt with, drops the report and emits no signal.
    removeFiles(m_suspiciousFiles, m_folderPath.value_or(QString()), VQTrash::shared());
}

SecureExtractViewController::RemovalReport
SecureExtractViewController::removeFiles(const QList<SuspiciousFileObject>& files,
                                         const QString& folder, VQTrash& trash)
{
    RemovalReport report;
    // Resolved through links so that it compares with the resolved parents below. An empty or
    // vanished folder gives an empty root, which no item passes, so all are kept.
    const QString root = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    for (const SuspiciousFileObject& file : files) {
        const QString listed = file.fileObject.path();
        const QFileInfo item(listed);
        // The item is reached through its real parent folder, which must still lie in the
        // result: a folder swapped for a link since the scan leads nowhere else.
        const QString parent = QFileInfo(item.absolutePath()).canonicalFilePath();
        // The equality covers files directly in the result: for /out/a.exe the parent is /out, the
        // root itself. For /out/sub/a.exe the parent /out/sub has to pass isURL.
        const bool inside = !root.isEmpty() && !parent.isEmpty() &&
            (parent == root || isURL(QUrl::fromLocalFile(parent), QUrl::fromLocalFile(root)));
        const QString name = item.fileName();
        const QString path = parent + QLatin1Char('/') + name;
        // A name that is empty, "." or ".." would make path mean a folder itself or its parent
        // instead of an item in it. A file listed twice fails the existence test the second time
        // and is then reported as kept too.
        if (!inside || name.isEmpty() || name == QLatin1String(".") ||
            name == QLatin1String("..") || !existsOrIsLink(path)) {
            report.kept.append(listed);
            continue;
        }
        QString error;
        // The Trash is given the resolved path, while the report uses the listed one, so callers
        // can match it with their own entries.
        if (trash.moveToTrash(path, &error)) {
            report.trashed.append(listed);
            continue;
        }
        std::fprintf(stdout, "%s\n", qPrintable(error));
        // The user asked for these files to go; where the Trash cannot take one, it goes
        // for good. A link goes itself, never what it points to.
        const QFileInfo refused(path);
        // isDir() is also true for a link to a folder. Without the link test, removeRecursively()
        // would empty the folder the link points to.
        const bool removed = refused.isDir() && !refused.isSymLink()
            ? QDir(path).removeRecursively()
            : QFile::remove(path);
        if (removed)
            report.deleted.append(listed);
        else
            report.kept.append(listed);
    }
    return report;
}
