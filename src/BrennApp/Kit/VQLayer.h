// A small tree of painted layers in widget coordinates (y downward): geometry with an
// anchor point and a rotation, background, rounded corners, border, an alpha mask,
// opacity and a blurred shadow, with animations of colours and opacity that hold their
// end value. A host widget renders the tree from its paint routine and repaints when a
// layer of the tree emits needsDisplay().
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVariant>

class QPainter;
class QVariantAnimation;

class VQLayer : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* backgroundColorKey = "backgroundColor";
    static constexpr const char* borderColorKey = "borderColor";
    static constexpr const char* shadowColorKey = "shadowColor";
    static constexpr const char* opacityKey = "opacity";
    /// Length of the fade that a change of opacity makes outside a VQLayerTransaction.
    static constexpr int implicitAnimationMs = 250;

    explicit VQLayer(QObject* parent = nullptr);
    ~VQLayer() override;

    // Geometry: the bounds' size sits with its anchor point (unit coordinates of the
    // bounds, y downward) at position in the superlayer, rotated about that point.
    QRectF bounds() const { return m_bounds; }
    virtual void setBounds(const QRectF& bounds);
    QPointF position() const { return m_position; }
    void setPosition(const QPointF& position);
    QPointF anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(const QPointF& anchorPoint);
    /// Degrees, clockwise on screen.
    qreal rotation() const { return m_rotation; }
    void setRotation(qreal degrees);
    /// The unrotated rectangle the layer takes in its superlayer.
    QRectF frame() const;
    void setFrame(const QRectF& frame);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    qreal borderWidth() const { return m_borderWidth; }
    void setBorderWidth(qreal width);
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    qreal contentsScale() const { return m_contentsScale; }
    void setContentsScale(qreal scale) { m_contentsScale = scale; }

    /// Only the alpha of the image counts; it is stretched over the bounds.
    QImage mask() const { return m_mask; }
    void setMask(const QImage& mask);

    qreal shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(qreal radius);
    qreal shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(qreal opacity);
    QPointF shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const QPointF& offset);

    // Animatable values by key path: the colours above (absent until set) and "opacity"
    // (1 until set).
    QVariant value(const QString& keyPath) const;
    /// Stores the value. Opacity fades to it unless a VQLayerTransaction is open.
    void setValue(const QString& keyPath, const QVariant& value);
    /// What is on screen now: the running animation's value, or the stored value.
    QVariant presentationValue(const QString& keyPath) const;

    QColor backgroundColor() const { return value(backgroundColorKey).value<QColor>(); }
    void setBackgroundColor(const QColor& color) { setValue(backgroundColorKey, color); }
    QColor borderColor() const { return value(borderColorKey).value<QColor>(); }
    void setBorderColor(const QColor& color) { setValue(borderColorKey, color); }
    QColor shadowColor() const { return value(shadowColorKey).value<QColor>(); }
    void setShadowColor(const QColor& color) { setValue(shadowColorKey, color); }
    qreal opacity() const { return value(opacityKey).toReal(); }
    void setOpacity(qreal opacity) { setValue(opacityKey, opacity); }

    /// Takes the animation, replacing one under the same key, and starts it. Its value
    /// is shown for the key path named by key while it runs and after it ends.
    void addAnimation(QVariantAnimation* animation, const QString& key);
    QVariantAnimation* animationForKey(const QString& key) const;
    QStringList animationKeys() const;
    void removeAnimationForKey(const QString& key);
    void removeAllAnimations();

    /// Animates a colour key path from its stored value to color over duration seconds
    /// and stores color; nothing when the stored colour already equals it.
    void animateLayerColor(const QColor& color, const QString& keyPath, double duration);

    /// Adds the layer on top of the others; it leaves its former superlayer. Ownership
    /// does not change.
    void addSublayer(VQLayer* layer);
    void removeFromSuperlayer();
    QList<VQLayer*> sublayers() const;
    VQLayer* superlayer() const { return m_superlayer; }

    /// Asks the host of the tree for a repaint.
    void setNeedsDisplay();

    /// Paints the layer and its sublayers, in the superlayer's coordinates.
    void render(QPainter& painter) const;

signals:
    /// Emitted by the root of the tree when any layer of it changed.
    void needsDisplay();

protected:
    /// Own content, in bounds coordinates, painted over the background.
    virtual void drawInContext(QPainter& painter) const;

private:
    void renderContent(QPainter& painter) const;
    void paintLayer(QPainter& painter) const;
    QImage renderToImage(QPainter& painter, qreal margin) const;

    QRectF m_bounds;
    QPointF m_position;
    QPointF m_anchorPoint{0.5, 0.5};
    qreal m_rotation = 0;
    qreal m_cornerRadius = 0;
    qreal m_borderWidth = 0;
    bool m_masksToBounds = false;
    bool m_hidden = false;
    qreal m_contentsScale = 1;
    QImage m_mask;
    qreal m_shadowRadius = 3;
    qreal m_shadowOpacity = 0;
    QPointF m_shadowOffset{0, 3};
    QHash<QString, QVariant> m_values;
    QHash<QString, QVariantAnimation*> m_animations;
    QList<QPointer<VQLayer>> m_sublayers;
    QPointer<VQLayer> m_superlayer;
};

/// While one exists, layer changes take effect at once, without the opacity fade.
class VQLayerTransaction
{
public:
    VQLayerTransaction();
    ~VQLayerTransaction();
    VQLayerTransaction(const VQLayerTransaction&) = delete;
    VQLayerTransaction& operator=(const VQLayerTransaction&) = delete;

    static bool disableActions();
};
