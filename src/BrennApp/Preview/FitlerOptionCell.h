// One row of the type filter popover: a check button whose image shows the row's state
// and the type's title. A click on the button is told to the cell's delegate (the
// popover), which changes the states.
#pragma once

#include <QWidget>

class FitlerOptionCell;
class QLabel;
class QToolButton;

class FitlerOptionCellDelegate
{
public:
    virtual ~FitlerOptionCellDelegate() = default;
    virtual void optionCellDidClick(FitlerOptionCell* cell) = 0;
};

class FitlerOptionCell : public QWidget
{
    Q_OBJECT
public:
    /// The identifier of the cells of the popover's rows.
    static constexpr const char* identifier = "optionCell";
    /// Property of checkButton() naming the image it shows, for tests.
    static constexpr const char* imageNameProperty = "imageName";

    explicit FitlerOptionCell(QWidget* parent = nullptr);

    QToolButton* checkButton() const { return m_checkButton; }
    QLabel* buttonLabel() const { return m_buttonLabel; }
    FitlerOptionCellDelegate* delegate() const { return m_delegate; }
    void setDelegate(FitlerOptionCellDelegate* delegate) { m_delegate = delegate; }

    /// Shows the named image on the check button (and keeps the name).
    void setCheckImage(const QString& imageName);
    QString checkImageName() const;

    void radioClicked();

private:
    QToolButton* m_checkButton;
    QLabel* m_buttonLabel;
    FitlerOptionCellDelegate* m_delegate = nullptr;
};
