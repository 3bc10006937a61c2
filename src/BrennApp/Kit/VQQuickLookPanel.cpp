#include "VQQuickLookPanel.h"

#include "BrennApp/Common/StringLocalized.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {
QPointer<VQQuickLookPanel> shared;
}

VQQuickLookPanel* VQQuickLookPanel::sharedPreviewPanel()
{
    if (!shared)
        shared = new VQQuickLookPanel;
    return shared;
}

bool VQQuickLookPanel::sharedPreviewPanelExists()
{
    return !shared.isNull();
}

VQQuickLookPanel::VQQuickLookPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_pages(new QStackedWidget(this))
    , m_image(new QLabel)
    , m_text(new QPlainTextEdit)
    , m_icon(new QLabel)
    , m_facts(new QLabel)
    , m_title(new QLabel(this))
    , m_open(new QPushButton(localized(openKey), this))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    resize(560, 440);
    m_title->setTextFormat(Qt::PlainText);
    m_image->setAlignment(Qt::AlignCenter);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The text keeps its arrows and page keys; its space key closes the panel.
    m_text->installEventFilter(this);
    m_facts->setTextFormat(Qt::PlainText);
    m_facts->setAlignment(Qt::AlignCenter);
    m_icon->setAlignment(Qt::AlignCenter);

    auto* factsPage = new QWidget;
    auto* factsLayout = new QVBoxLayout(factsPage);
    factsLayout->addStretch();
    factsLayout->addWidget(m_icon);
    factsLayout->addWidget(m_facts);
    factsLayout->addStretch();
    m_pages->addWidget(new QWidget); // nothing
    m_pages->addWidget(m_image);
    m_pages->addWidget(m_text);
    m_pages->addWidget(factsPage);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_open, 0, Qt::AlignRight);
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_url.isLocalFile())
            QDesktopServices::openUrl(m_url);
    });
}

void VQQuickLookPanel::setPreviewItemURL(const QUrl& url)
{
    m_url = url;
    reloadData();
}

void VQQuickLookPanel::reloadData()
{
    const QFileInfo info(m_url.toLocalFile());
    m_open->setEnabled(m_url.isLocalFile() && info.exists());
    if (!m_url.isLocalFile() || !info.exists()) {
        m_kind = Kind::Nothing;
        m_title->clear();
        setWindowTitle(QString());
        m_pages->setCurrentIndex(0);
        return;
    }
    m_title->setText(info.fileName());
    setWindowTitle(info.fileName());

    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(info);
    if (info.isFile() && type.name().startsWith(QLatin1String("image/"))) {
        QImageReader reader(info.filePath());
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull()) {
            const QSize room = m_pages->size().isEmpty() ? QSize(520, 360) : m_pages->size();
            const QPixmap pixmap = QPixmap::fromImage(image);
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
    if (info.isFile())
        facts.append(QLocale().formattedDataSize(info.size(), 1, QLocale::DataSizeSIFormat));
    facts.append(QLocale().toString(info.lastModified(), QLocale::LongFormat));
    m_facts->setText(facts.join(QLatin1Char('\n')));
    m_kind = Kind::Facts;
    m_pages->setCurrentIndex(3);
}

QString VQQuickLookPanel::shownText() const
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

void VQQuickLookPanel::makeKeyAndOrderFront()
{
    show();
    raise();
    activateWindow();
    // The keyboard goes to what is shown, never to the open button: the space key that
    // closes the panel would open the file there.
    if (m_kind == Kind::Text)
        m_text->setFocus(Qt::ActiveWindowFocusReason);
    else
        setFocus(Qt::ActiveWindowFocusReason);
}

void VQQuickLookPanel::closeIfShowing(const QUrl& url)
{
    if (m_url != url)
        return;
    setPreviewItemURL(QUrl());
    close();
}

namespace {
bool isClosingKey(const QKeyEvent* event)
{
    return event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space);
}
} // namespace

void VQQuickLookPanel::keyPressEvent(QKeyEvent* event)
{
    // Keys the parts left alone (the open button takes its own space key).
    if (isClosingKey(event)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool VQQuickLookPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A read-only text takes the space key for itself, and it holds the focus.
    if (watched == m_text && event->type() == QEvent::KeyPress &&
        isClosingKey(static_cast<QKeyEvent*>(event))) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
