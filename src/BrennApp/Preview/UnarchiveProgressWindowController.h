// A window that shows an UnarchiveProgressViewController on its own, for extractions that
// run without a preview window to hold a sheet. Its delegate hears of the cancel button,
// after which the window closes.
#pragma once

#include <QWidget>

class UnarchiveProgressViewController;

class UnarchiveProgressDelegate
{
public:
    virtual ~UnarchiveProgressDelegate() = default;
    virtual void progressWindowDidCancel() = 0;
};

class UnarchiveProgressWindowController : public QWidget
{
    Q_OBJECT
public:
    explicit UnarchiveProgressWindowController(QWidget* parent = nullptr);

    UnarchiveProgressDelegate* delegate() const { return m_delegate; }
    void setDelegate(UnarchiveProgressDelegate* delegate) { m_delegate = delegate; }
    UnarchiveProgressViewController* contentViewController() const { return m_content; }

private:
    UnarchiveProgressDelegate* m_delegate = nullptr;
    UnarchiveProgressViewController* m_content;
};
