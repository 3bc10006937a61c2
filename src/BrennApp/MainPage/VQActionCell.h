// The status cell of a task-list row: nothing, the pending marker, the progress view
// (with a cancel button while entries are written), or one of the preview, reveal and
// error buttons, as the row's state asks. Its buttons forward to the delegate.
#pragma once

#include <QColor>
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
    /// The second line's text while entries are written, "%CUR% of %TOT% items extracted".
    static constexpr const char* extractedOfKnownTotalKey =
        "VQViewController.extracting.extractedOfKnownTotalNum";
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

    /// The width in which every text of the cell fits (counts up to six digits).
    static int preferredWidth();

    /// The views made so far (for the views not named by a row's state).
    QList<QWidget*> madeViews() const;
    /// Lays the views out over the cell now, also while the cell is not on screen.
    void layoutViews();

    /// The colour of a selected row's text, in which the cell then draws its icons and
    /// texts (the row action tint would vanish into the selection); invalid for a row
    /// that is not selected.
    QColor selectedTextColor() const { return m_selectedTextColor; }
    void setSelectedTextColor(const QColor& color);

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
    void applySelectedTextColor(QWidget* view);

    VQActionCellDelegate* m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    int m_row = -1;
    QColor m_selectedTextColor;
    QPointer<VQCancellableProgressView> m_progressActionView;
    QPointer<PreviewArchiveActionButton> m_previewArchiveButton;
    QPointer<RevealCompressedFileActionButton> m_revalCompressedArchiveActionButton;
    QPointer<RevealExtractedButton> m_revealExtractedActionButton;
    QPointer<ErrorFileActionButton> m_errorActionButton;
    QPointer<PendingOperationView> m_pendingActionButton;
};
