// A general-purpose button drawn as a small tree of layers instead of the style's bevel:
// a bordered, rounded body, an icon tinted through the image's alpha, an optional
// alternate icon for the on state, a title and an optional glow. Every colour exists for
// the off and the on state, and a change of state animates from one set to the other.
// A click sends clicked() once; a toggle button keeps its new state.
#pragma once

#include <QColor>
#include <QImage>
#include <QPushButton>

class VQLayer;
class VQTextLayer;

class FlatButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(bool momentary READ momentary WRITE setMomentary)
    Q_PROPERTY(double onAnimationDuration READ onAnimationDuration WRITE setOnAnimationDuration)
    Q_PROPERTY(double offAnimationDuration READ offAnimationDuration WRITE setOffAnimationDuration)
    Q_PROPERTY(qreal glowRadius READ glowRadius WRITE setGlowRadius)
    Q_PROPERTY(float glowOpacity READ glowOpacity WRITE setGlowOpacity)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor activeBorderColor READ activeBorderColor WRITE setActiveBorderColor)
    Q_PROPERTY(QColor buttonColor READ buttonColor WRITE setButtonColor)
    Q_PROPERTY(QColor activeButtonColor READ activeButtonColor WRITE setActiveButtonColor)
    Q_PROPERTY(QColor iconColor READ iconColor WRITE setIconColor)
    Q_PROPERTY(QColor activeIconColor READ activeIconColor WRITE setActiveIconColor)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(QColor activeTextColor READ activeTextColor WRITE setActiveTextColor)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(int state READ state WRITE setState)
public:
    /// Where the icon sits against the title.
    enum class ImagePosition {
        noImage,
        imageOnly,
        imageLeft,
        imageRight,
        imageBelow,
        imageAbove,
        imageOverlaps,
        imageLeading,
        imageTrailing
    };

    static constexpr int stateOff = 0;
    static constexpr int stateOn = 1;
    static constexpr int stateMixed = -1;

    explicit FlatButton(QWidget* parent = nullptr);
    ~FlatButton() override;

    VQLayer* layer() const { return m_layer; }
    VQLayer* containerLayer() const { return m_containerLayer; }
    VQLayer* iconLayer() const { return m_iconLayer; }
    VQLayer* alternateIconLayer() const { return m_alternateIconLayer; }
    VQTextLayer* titleLayer() const { return m_titleLayer; }
    /// A press that started on the button is in progress.
    bool mouseDown() const { return m_mouseDown; }

    bool momentary() const { return m_momentary; }
    void setMomentary(bool momentary);
    double onAnimationDuration() const { return m_onAnimationDuration; }
    void setOnAnimationDuration(double seconds) { m_onAnimationDuration = seconds; }
    double offAnimationDuration() const { return m_offAnimationDuration; }
    void setOffAnimationDuration(double seconds) { m_offAnimationDuration = seconds; }
    qreal glowRadius() const { return m_glowRadius; }
    void setGlowRadius(qreal radius);
    float glowOpacity() const { return m_glowOpacity; }
    void setGlowOpacity(float opacity);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);

    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color);
    QColor activeBorderColor() const { return m_activeBorderColor; }
    void setActiveBorderColor(const QColor& color);
    QColor buttonColor() const { return m_buttonColor; }
    void setButtonColor(const QColor& color);
    QColor activeButtonColor() const { return m_activeButtonColor; }
    void setActiveButtonColor(const QColor& color);
    QColor iconColor() const { return m_iconColor; }
    void setIconColor(const QColor& color);
    /// Also the colour of the glow.
    QColor activeIconColor() const { return m_activeIconColor; }
    void setActiveIconColor(const QColor& color);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    QColor activeTextColor() const { return m_activeTextColor; }
    void setActiveTextColor(const QColor& color);

    QString title() const { return text(); }
    /// Sets the text and the drawn title; setText() alone leaves the drawn title as it was.
    void setTitle(const QString& title);
    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    QImage alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QImage& image);
    ImagePosition imagePosition() const { return m_imagePosition; }
    void setImagePosition(ImagePosition position);

    /// 1 on, 0 off, -1 mixed (which counts as off). Setting it does not animate.
    int state() const { return m_state; }
    void setState(int state);
    /// Moves to the wanted state and animates, when the state differs.
    void setOn(bool on);

    void setupLayers();
    void setupTitle();
    void positionTitleAndImage();
    void setupImage();
    void removeAnimations();
    /// Animates every layer to the on or the off colours.
    void animateColor(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void flipState();
    void mouseEntered();
    void mouseExited();
    bool isOn() const { return m_state == stateOn; }

    VQLayer* m_layer;
    VQLayer* m_containerLayer;
    VQLayer* m_iconLayer;
    VQLayer* m_alternateIconLayer;
    VQTextLayer* m_titleLayer;
    bool m_mouseDown = false;
    bool m_momentary = true;
    double m_onAnimationDuration = 0;
    double m_offAnimationDuration = 0.1;
    qreal m_glowRadius = 0;
    float m_glowOpacity = 0;
    qreal m_cornerRadius = 4;
    qreal m_borderWidth = 1;
    QColor m_borderColor = QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3);
    QColor m_activeBorderColor = Qt::white;
    QColor m_buttonColor = Qt::white;
    QColor m_activeButtonColor = Qt::white;
    QColor m_iconColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    QColor m_activeIconColor = Qt::black;
    QColor m_textColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    QColor m_activeTextColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    QImage m_image;
    QImage m_alternateImage;
    ImagePosition m_imagePosition = ImagePosition::noImage;
    int m_state = stateOff;
    qreal m_alpha = 1;
};
