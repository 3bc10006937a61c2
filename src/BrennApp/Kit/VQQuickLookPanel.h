// The application's quick look of a plain file, in a small window of its own around a
// VQQuickLookView: a picture, the beginning of a text, or the file's icon and facts, with
// a button that opens the file in its default application. Escape or the space key closes
// it, as the space key opened it. One panel serves the whole application.
#pragma once

#include "VQQuickLookView.h"

#include <QUrl>
#include <QWidget>

class VQQuickLookPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* openKey = VQQuickLookView::openKey;
    /// How much of a text file is shown.
    static constexpr qint64 textLimit = VQQuickLookView::textLimit;

    /// The one panel, made on first use.
    static VQQuickLookPanel* sharedPreviewPanel();
    /// Whether the panel was made (and so may be on screen).
    static bool sharedPreviewPanelExists();

    explicit VQQuickLookPanel(QWidget* parent = nullptr);

    QUrl previewItemURL() const { return m_view->previewItemURL(); }
    /// Shows that file (an empty URL shows nothing).
    void setPreviewItemURL(const QUrl& url) { m_view->setPreviewItemURL(url); }
    /// Reads the file again.
    void reloadData() { m_view->reloadData(); }
    /// Shows the panel in front and gives it the keyboard.
    void makeKeyAndOrderFront();
    /// Closes the panel when it shows that file (the file went to the Trash).
    void closeIfShowing(const QUrl& url);

    using Kind = VQQuickLookView::Kind;
    Kind shownKind() const { return m_view->shownKind(); }
    QString shownText() const { return m_view->shownText(); }
    VQQuickLookView* previewView() const { return m_view; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    VQQuickLookView* m_view = nullptr;
};
