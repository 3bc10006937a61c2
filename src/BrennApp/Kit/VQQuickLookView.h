// The content of a quick look, to embed in any window: a picture, the beginning of a
// text, or the file's icon and facts, under the file's name, with a button that opens the
// file in its default application. The main window's panel and the archive preview
// window's pane show a file through it.
#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

class VQQuickLookView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char* openKey = "QuickLookPanel.OpenWithDefaultApplication";
    /// How much of a text file is shown.
    static constexpr qint64 textLimit = 256 * 1024;

    explicit VQQuickLookView(QWidget* parent = nullptr);

    QUrl previewItemURL() const { return m_url; }
    /// Shows that file (an empty URL shows nothing).
    void setPreviewItemURL(const QUrl& url);
    /// Reads the file again.
    void reloadData();

    enum class Kind { Nothing, Image, Text, Facts };
    Kind shownKind() const { return m_kind; }
    QString shownText() const;
    QPushButton* openButton() const { return m_open; }
    QPlainTextEdit* textView() const { return m_text; }

signals:
    /// The shown file's name changed (empty when nothing is shown).
    void titleChanged(const QString& title);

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
