// The progress of an extraction started from the archive preview window: a percentage,
// a bar and a cancel button. The preview controller presents it as a sheet with the first
// progress above zero and dismisses it when the extraction ends; shown in a window of its
// own (UnarchiveProgressWindowController) its cancel button also closes that window.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class UnarchiveProgressViewController : public QDialog
{
    Q_OBJECT
public:
    explicit UnarchiveProgressViewController(QWidget* parent = nullptr);

    QLabel* lblInfo() const { return m_lblInfo; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QPushButton* btnCancel() const { return m_btnCancel; }
    /// The cancel action of the creator; none leaves the button without effect.
    void setButtonActionHandler(std::function<void()> handler)
    {
        m_buttonActionHandler = std::move(handler);
    }

    /// Shows the fraction done, from 0 to 1 (outside that range it is brought into it; a
    /// value that is no number counts as 0), as a whole percentage.
    void updateProgress(double fraction);
    /// The text updateProgress() shows for a fraction.
    static QString progressText(double fraction);
    void clickCancelButton();

    /// Opens the sheet on the presenter's window through its sheet queue; at most once.
    void presentAsSheet(QWidget* presenter);
    bool isPresented() const { return m_presented; }
    /// Ends the sheet, shown or still waiting in the queue, and deletes it later: a sheet
    /// dismissed before its turn never appears.
    void dismiss();

protected:
    /// Escape and closing the sheet press cancel; the sheet goes when its presenter
    /// dismisses it.
    void reject() override;

private:
    void setupUI();

    QLabel* m_lblInfo;
    QProgressBar* m_progressBar;
    QPushButton* m_btnCancel;
    std::function<void()> m_buttonActionHandler;
    bool m_presented = false;
    bool m_dismissed = false;
};
