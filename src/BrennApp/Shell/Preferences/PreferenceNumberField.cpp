#include "PreferenceNumberField.h"

#include <QLineEdit>

namespace {
// More digits than any value of an int could have: such a text is refused before parsing.
constexpr qsizetype kMaximumDigits = 9;
} // namespace

PreferenceNumberField::PreferenceNumberField(int minimum, int maximum, QWidget* parent)
    : QSpinBox(parent)
{
    setRange(minimum, maximum);
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setAlignment(Qt::AlignRight);
}

std::optional<int> PreferenceNumberField::parse(const QString& text) const
{
    if (text.isEmpty() || text.size() > kMaximumDigits)
        return std::nullopt;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int value = text.toInt();
    if (value < minimum() || value > maximum())
        return std::nullopt;
    return value;
}

QValidator::State PreferenceNumberField::validate(QString& text, int& pos) const
{
    Q_UNUSED(pos)
    // Invalid, never Intermediate: the line edit then undoes the edit at once.
    return parse(text) ? QValidator::Acceptable : QValidator::Invalid;
}

int PreferenceNumberField::valueFromText(const QString& text) const
{
    return parse(text).value_or(value());
}

void PreferenceNumberField::fixup(QString& text) const
{
    text = textFromValue(value());
}
