/*
 * Arranges a welcome page from labels and a button that the caller made, and picks icons with a
 * fallback. layOut() fits one call per page, since a widget takes a single layout.
 */
#include "VQTutorialPage.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace VQTutorialPage {

void layOut(QWidget* page, const QIcon& picture, QLabel* title, QLabel* content,
            QPushButton* button, QLabel* note)
{
    auto* image = new QLabel(page);
    image->setPixmap(picture.pixmap(QSize(72, 72)));
    image->setAlignment(Qt::AlignCenter);

    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    title->setFont(titleFont);
    // The note is in the list even when null, hence the check below. PlainText shows markup in a
    // text as written.
    for (QLabel* label : {title, content, note}) {
        if (!label)
            continue;
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    button->setMinimumWidth(200);
    button->setAutoDefault(true);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(image);
    layout->addWidget(title);
    layout->addWidget(content);
    // The stretch takes the spare height, so the button and the note stay at the bottom when the
    // page grows.
    layout->addStretch(1);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    if (note)
        layout->addWidget(note);
}

// The fallback is a QStyle::StandardPixmap value passed as an int, so the header needs no QStyle.
QIcon themedIcon(const char* name, int fallback)
{
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
    if (!themed.isNull())
        return themed;
    return QApplication::style()->standardIcon(QStyle::StandardPixmap(fallback));
}

} // namespace VQTutorialPage
