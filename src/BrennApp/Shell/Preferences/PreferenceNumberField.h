// A number field with a stepper for a setting kept within a range. The arrows and the Up
// and Down keys step within the range; typing applies at every keystroke that leaves a
// number in range, and any other edit (a letter, a sign, a number out of range, an empty
// field) is undone at once, so the field always shows the last valid value.
#pragma once

#include <QSpinBox>

#include <optional>

class QLineEdit;

class PreferenceNumberField : public QSpinBox
{
    Q_OBJECT
public:
    PreferenceNumberField(int minimum, int maximum, QWidget* parent = nullptr);

    /// The field's text input.
    QLineEdit* input() const { return lineEdit(); }

    /// The value of a text made of decimal digits only, within the range; absent otherwise.
    std::optional<int> parse(const QString& text) const;

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& text) const override;
};
