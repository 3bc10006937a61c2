// The base of a task row's drawn action buttons (preview, reveal the result, reveal the
// archive made): they draw in the row action tint, or in a colour their row sets, such as
// the selected text colour of a selected row, where the tint would vanish into the
// selection.
#pragma once

#include <QColor>
#include <QPushButton>

class VQRowActionButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    /// The colour the drawing uses: the one set, else the row action tint.
    QColor tintColor() const;
    /// An invalid colour goes back to the row action tint. Repaints.
    void setTintColor(const QColor& color);

private:
    QColor m_tintColor;
};
