// The application's quick look of a plain file, in a small window of its own: a picture,
// the beginning of a text, or the file's icon and facts, with a button that opens the
// file in its default application. Escape or the space key closes it, as the space key
// opened it. One panel serves the whole application.
#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

class VQQuickLookPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* openKey = "QuickLookPanel.OpenWithDefaultApplication";
    /// How much of a text file is shown.
    static constexpr qint64 textLimit = 256 * 1024;

    /// The one panel, made on first use.
    static VQQuickLookPanel* sharedPreviewPanel();
    /// Whether the panel was made (and so may be on screen).
    static bool sharedPreviewPanelExists();

    explicit VQQuickLookPanel(QWidget* parent = nullptr);

    QUrl previewItemURL() const { return m_url; }
    /// Shows that file (an empty URL shows nothing).
    void setPreviewItemURL(const QUrl& url);
    /// Reads the file again.
    void reloadData();
    /// Shows the panel in front and gives it the keyboard.
    void makeKeyAndOrderFront();
    /// Closes the panel when it shows that file (the file went to the Trash).
    void closeIfShowing(const QUrl& url);

    enum class Kind { Nothing, Image, Text, Facts };
    Kind shownKind() const { return m_kind; }
    QString shownText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QUrl m_url;
    Kind m_kind = Kind::Nothing;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_image = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_facts = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_open = nullptr;
};
