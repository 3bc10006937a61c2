// The status cell of a task-list row: nothing, the pending marker, the progress view
// (with a cancel button while entries are written), or one of the preview, reveal and
// error buttons, as the row's state asks. Its buttons forward to the delegate.
#pragma once

#include <QPointer>
#include <QWidget>

class ErrorFileActionButton;
class PendingOperationView;
class PreviewArchiveActionButton;
class RevealCompressedFileActionButton;
class RevealExtractedButton;
class VQActionCellDelegate;
class VQCancellableProgressView;
class VQFile;

class VQActionCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* parsingKey = "VQActionCell.Status.Parsing";
    static constexpr const char* compressingKey = "VQActionCell.Status.Compressing";
    static constexpr const char* emptyArchiveKey = "VQActionCell.Status.EmptyArchive";

    explicit VQActionCell(QWidget* parent = nullptr);

    /// Held weakly: a delegate that is a QObject is forgotten when it goes away.
    VQActionCellDelegate* delegate() const;
    void setDelegate(VQActionCellDelegate* delegate);

    /// The table row the cell stands for at the moment.
    int row() const { return m_row; }
    void setRow(int row) { m_row = row; }

    // The six views, made on first use, each filling the cell.
    VQCancellableProgressView* progressActionView();
    PreviewArchiveActionButton* previewArchiveButton();
    RevealCompressedFileActionButton* revalCompressedArchiveActionButton();
    RevealExtractedButton* revealExtractedActionButton();
    ErrorFileActionButton* errorActionButton();
    PendingOperationView* pendingActionButton();

    /// Shows exactly the views that the row's state calls for.
    void configure(const VQFile& file);
    /// The bar and the percentage only.
    void updateProgress(double value);

    /// The text of the parsing state, in the system's language (not the one chosen in
    /// the application), "Parsing File..." without one.
    static QString parsingText();

    /// The views made so far (for the views not named by a row's state).
    QList<QWidget*> madeViews() const;
    /// Lays the views out over the cell now, also while the cell is not on screen.
    void layoutViews();

public slots:
    void previewArchiveActionWithSender();
    void revealCompressedActionWithSender();
    void revealExtractedActionWithSender();
    void cancelExtractionActionWithSender();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void adopt(QWidget* view);
    void showOnly(QWidget* view);

    VQActionCellDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    int m_row = -1;
    QPointer<VQCancellableProgressView> m_progressActionView;
    QPointer<PreviewArchiveActionButton> m_previewArchiveButton;
    QPointer<RevealCompressedFileActionButton> m_revalCompressedArchiveActionButton;
    QPointer<RevealExtractedButton> m_revealExtractedActionButton;
    QPointer<ErrorFileActionButton> m_errorActionButton;
    QPointer<PendingOperationView> m_pendingActionButton;
};
