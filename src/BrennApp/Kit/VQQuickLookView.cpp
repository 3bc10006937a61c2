/*
 * Previews one local file on a stack of four pages: nothing, picture, text, or icon with facts.
 * Setting a URL always leads to reloadData, which tries picture, then text, then facts, and falls
 * to the next when a file cannot be read as the earlier kind. m_kind records the page chosen, and
 * shownText depends on the two agreeing.
 */
#include "VQQuickLookView.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQFileRevealer.h"
#include "BrennApp/Common/VQSafeOpen.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QVBoxLayout>

VQQuickLookView::VQQuickLookView(QWidget* parent)
    : QWidget(parent)
    , m_pages(new QStackedWidget(this))
    , m_image(new QLabel)
    , m_text(new QPlainTextEdit)
    , m_icon(new QLabel)
    , m_facts(new QLabel)
    , m_title(new QLabel(this))
    , m_open(new QPushButton(localized(openKey), this))
{
    // A label left to guess the format could render a file name containing tags as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_image->setAlignment(Qt::AlignCenter);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_facts->setTextFormat(Qt::PlainText);
    m_facts->setAlignment(Qt::AlignCenter);
    m_icon->setAlignment(Qt::AlignCenter);

    auto* factsPage = new QWidget;
    auto* factsLayout = new QVBoxLayout(factsPage);
    factsLayout->addStretch();
    factsLayout->addWidget(m_icon);
    factsLayout->addWidget(m_facts);
    factsLayout->addStretch();
    // The order of these pages matters: reloadData selects the empty page as index 0 and the facts
    // page as index 3.
    m_pages->addWidget(new QWidget); // nothing
    m_pages->addWidget(m_image);
    m_pages->addWidget(m_text);
    m_pages->addWidget(factsPage);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_open, 0, Qt::AlignRight);
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (!m_url.isLocalFile())
            return;
        // A file that would run as a program is shown in its folder instead: files
        // previewed here often come out of archives from anywhere.
        if (!VQSafeOpen::openWithDefaultApplication(m_url))
            VQFileRevealer::shared().activateFileViewerSelectingURLs({m_url});
    });
}

// Reloads even when the URL is unchanged, so changed contents are picked up.
void VQQuickLookView::setPreviewItemURL(const QUrl& url)
{
    m_url = url;
    reloadData();
}

void VQQuickLookView::reloadData()
{
    const QFileInfo info(m_url.toLocalFile());
    m_open->setEnabled(m_url.isLocalFile() && info.exists());
    if (!m_url.isLocalFile() || !info.exists()) {
        m_kind = Kind::Nothing;
        m_title->clear();
        emit titleChanged(QString());
        m_pages->setCurrentIndex(0);
        return;
    }
    m_title->setText(info.fileName());
    // Emitted before m_kind and the page change, so a slot that asks for shownKind here still gets
    // the previous file's.
    emit titleChanged(info.fileName());

    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(info);
    if (info.isFile() && type.name().startsWith(QLatin1String("image/"))) {
        QImageReader reader(info.filePath());
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        // A picture that cannot be decoded is not an error: control goes on to the text check and
        // then to the facts.
        if (!image.isNull()) {
            const QSize room = m_pages->size().isEmpty() ? QSize(520, 360) : m_pages->size();
            const QPixmap pixmap = QPixmap::fromImage(image);
            // Pictures are only ever shrunk. In a room of 520 by 360, one of 1000 by 500 becomes
            // 520 by 260, while one of 300 by 200 stays as it is.
            m_image->setPixmap(
                pixmap.size().boundedTo(room) == pixmap.size()
                    ? pixmap
                    : pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            m_kind = Kind::Image;
            m_pages->setCurrentWidget(m_image);
            return;
        }
    }
    if (info.isFile() && type.inherits(QStringLiteral("text/plain"))) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly)) {
            QStringDecoder decoder(QStringDecoder::Utf8);
            // The limit counts bytes, so it may split a UTF-8 character at the end; the decoder
            // holds back such an incomplete tail instead of showing a replacement character.
            const QString text = decoder(file.read(textLimit));
            m_text->setPlainText(text);
            m_kind = Kind::Text;
            m_pages->setCurrentWidget(m_text);
            return;
        }
    }
    static QFileIconProvider icons;
    m_icon->setPixmap(icons.icon(info).pixmap(96, 96));
    QStringList facts{type.comment()};
    // Folders reach this page too, and get no size line.
    if (info.isFile())
        facts.append(QLocale().formattedDataSize(info.size(), 1, QLocale::DataSizeSIFormat));
    facts.append(QLocale().toString(info.lastModified(), QLocale::LongFormat));
    m_facts->setText(facts.join(QLatin1Char('\n')));
    m_kind = Kind::Facts;
    m_pages->setCurrentIndex(3);
}

QString VQQuickLookView::shownText() const
{
    switch (m_kind) {
    case Kind::Text:
        return m_text->toPlainText();
    case Kind::Facts:
        return m_facts->text();
    default:
        return QString();
    }
}
