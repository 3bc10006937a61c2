/*
 * Keeps the whole text in m_fullText and sets the visible QLabel text to a shortened copy of it.
 * Each resize shortens again from the whole text, so a label that grows wider regains the
 * characters it had lost.
 */
#include "VQMiddleElidedLabel.h"

#include <QResizeEvent>

namespace {
constexpr int kMinimumCharacters = 12;
}

VQMiddleElidedLabel::VQMiddleElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored lets a layout make the label narrower than its text; a long path would otherwise
    // widen the popover.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void VQMiddleElidedLabel::setFullText(const QString& text)
{
    m_fullText = text;
    setToolTip(text);
    elide();
}

QSize VQMiddleElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.averageCharWidth() * kMinimumCharacters, metrics.height()};
}

QSize VQMiddleElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Measured on the whole text, so eliding does not change the hint.
    return {metrics.horizontalAdvance(m_fullText), metrics.height()};
}

void VQMiddleElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void VQMiddleElidedLabel::elide()
{
    // Line breaks in a name would make it a second line; they show as blanks.
    QString oneLine = m_fullText;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
    setText(
        fontMetrics().elidedText(oneLine, Qt::ElideMiddle, std::max(1, contentsRect().width())));
}
