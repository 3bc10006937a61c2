// The flat button's state machine under real mouse events, with its colour animations
// driven by setCurrentTime so that no test waits for the clock.
#include "BrennApp/Kit/FlatButton.h"
#include "BrennApp/Kit/VQLayer.h"
#include "BrennApp/Kit/VQTextLayer.h"

#include "KitTestSupport.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QVariantAnimation>
#include <QtTest>

using namespace KitTest;

namespace {

// The two colours swap red and blue and share their green, so a half-finished fade is easy to
// recognise: red and blue both at 115.
const QColor kOff(200, 30, 30);
const QColor kOn(30, 30, 200);

// Reads the value the layer shows at this moment, which differs from the value it was given while
// an animation is running.
QColor shown(VQLayer* layer, const char* key)
{
    return layer->presentationValue(QString::fromLatin1(key)).value<QColor>();
}

// A black square of 8 by 8 inside a transparent rim 4 wide. The alpha is what matters, since the
// button tints the image.
QImage iconImage()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(QRect(4, 4, 8, 8), Qt::black);
    return image;
}

/// A shown window with one flat button in it.
struct Fixture
{
    // Must stay before the button pointer: members are built in this order, and the button needs a
    // finished parent. The window also deletes the button.
    QWidget window;
    FlatButton* button;
    // The middle of the 100 by 40 button, in its own coordinates. As the button sits at the
    // window's origin, the point is valid for the window too.
    QPoint centre{50, 20};

    Fixture()
        : button(new FlatButton(&window))
    {
        // Larger than the button, which leaves room for a point inside the window but outside the
        // button.
        window.resize(200, 100);
        button->setGeometry(0, 0, 100, 40);
        button->setButtonColor(kOff);
        button->setActiveButtonColor(kOn);
        button->setTitle(QStringLiteral("Flat"));
        window.show();
    }
};

} // namespace

class FlatButtonTest : public QObject
{
    Q_OBJECT
private slots:
    void momentaryClickAnimatesOnAndBack();
    void toggleButtonKeepsItsState();
    void leavingDuringAPressCancelsTheClick_data();
    void leavingDuringAPressCancelsTheClick();
    void disabledButtonIsNotHit();
    void sameColourStartsNoAnimation();
    void glowOnlyWithRadiusAndOpacity();
    void alternateImageSwapsWithTheState();
    void setOnReplacesTheMixedState();
    void iconIsTintedThroughTheImage();
};

// By default the button is momentary: on while pressed, off again on release. The click is sent on
// release, with the state already back at off.
void FlatButtonTest::momentaryClickAnimatesOnAndBack()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QSignalSpy clicks(f.button, &QAbstractButton::clicked);
    VQLayer* body = f.button->layer();

    QTest::mousePress(f.button, Qt::LeftButton, {}, f.centre);
    QCOMPARE(f.button->state(), FlatButton::stateOn);
    // The on colours appear at once (0 seconds by default).
    QVERIFY(sameColor(shown(body, VQLayer::backgroundColorKey), kOn, 0));
    QCOMPARE(clicks.count(), 0);

    QTest::mouseRelease(f.button, Qt::LeftButton, {}, f.centre);
    QCOMPARE(f.button->state(), FlatButton::stateOff);
    QCOMPARE(clicks.count(), 1);
    // The first argument of the first signal, which is the checked flag of clicked(bool).
    QCOMPARE(clicks.first().first().toBool(), false);

    // The off colours return over 0.1 seconds.
    QVariantAnimation* back = body->animationForKey(VQLayer::backgroundColorKey);
    QVERIFY(back);
    QCOMPARE(back->duration(), 100);
    // Paused so that the clock cannot move it; from here on the time changes just through
    // setCurrentTime.
    back->pause();
    back->setCurrentTime(0);
    QVERIFY(sameColor(shown(body, VQLayer::backgroundColorKey), kOn, 1));
    back->setCurrentTime(50);
    const QColor middle = shown(body, VQLayer::backgroundColorKey);
    // Halfway, at 50 of 100 ms, red is (30 + 200) / 2 = 115, give or take rounding.
    QVERIFY(std::abs(middle.red() - (kOn.red() + kOff.red()) / 2) <= 2);
    QVERIFY(std::abs(middle.blue() - (kOn.blue() + kOff.blue()) / 2) <= 2);
    back->setCurrentTime(100);
    QVERIFY(sameColor(shown(body, VQLayer::backgroundColorKey), kOff, 0));
    // The painted body follows the animation.
    QVERIFY(sameColor(at(grab(*f.button), 50, 20), kOff, 2));
}

// Without the momentary mode a full click flips the state once, and the release no longer undoes
// it. The signal carries the new state, first true and then false.
void FlatButtonTest::toggleButtonKeepsItsState()
{
    Fixture f;
    f.button->setMomentary(false);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QSignalSpy clicks(f.button, &QAbstractButton::clicked);

    QTest::mouseClick(f.button, Qt::LeftButton, {}, f.centre);
    QCOMPARE(f.button->state(), FlatButton::stateOn);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.last().first().toBool(), true);
    QVERIFY(sameColor(shown(f.button->layer(), VQLayer::backgroundColorKey), kOn, 0));

    QTest::mouseClick(f.button, Qt::LeftButton, {}, f.centre);
    QCOMPARE(f.button->state(), FlatButton::stateOff);
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(clicks.last().first().toBool(), false);
}

void FlatButtonTest::leavingDuringAPressCancelsTheClick_data()
{
    QTest::addColumn<bool>("byLeaveEvent");
    QTest::newRow("leave event") << true;
    QTest::newRow("pointer moved out") << false;
}

// Both ways of leaving must end the press at once: the Leave event, and a move to a point outside
// while the mouse is held.
void FlatButtonTest::leavingDuringAPressCancelsTheClick()
{
    QFETCH(bool, byLeaveEvent);
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QSignalSpy clicks(f.button, &QAbstractButton::clicked);

    QTest::mousePress(f.button, Qt::LeftButton, {}, f.centre);
    QVERIFY(f.button->mouseDown());
    QCOMPARE(f.button->state(), FlatButton::stateOn);
    if (byLeaveEvent) {
        // Sent by hand, so the test does not depend on where the real pointer is.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(f.button, &leave);
    } else {
        // (150, 80) lies outside the 100 by 40 button but still within the window.
        QTest::mouseMove(f.button, QPoint(150, 80));
    }
    QVERIFY(!f.button->mouseDown());
    QCOMPARE(f.button->state(), FlatButton::stateOff);

    // Coming back does not restore the press, and the release sends nothing.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), f.button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(f.button, &enter);
    QCOMPARE(f.button->state(), FlatButton::stateOff);
    // The release lands on the button itself, so it is the forgotten press, not the position, that
    // keeps the click from being sent.
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, f.centre);
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(f.button->state(), FlatButton::stateOff);
}

void FlatButtonTest::disabledButtonIsNotHit()
{
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QSignalSpy clicks(f.button, &QAbstractButton::clicked);
    // The same lookup before and after disabling shows that the null result comes from the
    // disabled state and not from the position.
    QCOMPARE(f.window.childAt(f.centre), f.button);
    f.button->setEnabled(false);
    QCOMPARE(f.window.childAt(f.centre), nullptr);

    // This event goes straight to the button and bypasses the lookup above, so the button has to
    // ignore it as well.
    QTest::mouseClick(f.button, Qt::LeftButton, {}, f.centre);
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(f.button->state(), FlatButton::stateOff);
    // Drawn at half opacity.
    f.button->setOn(false);
    const QColor body = at(grab(*f.button), 50, 20);
    // Half of 255 is 127.5, so 128 with a little room for rounding.
    QVERIFY2(std::abs(body.alpha() - 128) <= 2, qPrintable(QString::number(body.alpha())));

    f.button->setEnabled(true);
    QCOMPARE(at(grab(*f.button), 50, 20).alpha(), 255);
}

void FlatButtonTest::sameColourStartsNoAnimation()
{
    FlatButton button;
    button.setButtonColor(kOff);
    VQLayer* body = button.layer();
    // Without a running animation here, its absence after the second call would prove nothing.
    QVERIFY(body->animationForKey(VQLayer::backgroundColorKey));
    // Writing the colour the layer already shows: the old animations are dropped and no
    // new one starts for it.
    button.setButtonColor(kOff);
    QVERIFY(!body->animationForKey(VQLayer::backgroundColorKey));
    QVERIFY(sameColor(shown(body, VQLayer::backgroundColorKey), kOff, 0));
    button.setButtonColor(kOn);
    QVERIFY(body->animationForKey(VQLayer::backgroundColorKey));
}

// A radius alone starts no glow; the opacity has to be set too before turning on animates the
// shadow.
void FlatButtonTest::glowOnlyWithRadiusAndOpacity()
{
    FlatButton button;
    VQLayer* container = button.containerLayer();
    button.setGlowRadius(4);
    button.setOn(true);
    QVERIFY(!container->animationForKey(VQLayer::shadowColorKey));
    // Back to off, so that the next setOn(true) is a real change of state.
    button.setOn(false);
    button.setGlowOpacity(0.8f);
    button.setOn(true);
    QVERIFY(container->animationForKey(VQLayer::shadowColorKey));
    QCOMPARE(container->shadowRadius(), qreal(4));
    // 0.8f widened to qreal is not the same number as 0.8, so the expected value has to take the
    // same route through float.
    QCOMPARE(container->shadowOpacity(), qreal(0.8f));
    // The glow takes the active icon colour.
    QCOMPARE(container->shadowColor(), button.activeIconColor());
}

void FlatButtonTest::alternateImageSwapsWithTheState()
{
    FlatButton button;
    button.setIconColor(kOff);
    button.setActiveIconColor(kOn);
    button.setImage(iconImage());
    button.setAlternateImage(iconImage());
    // On and then off again, so that the off colours come from a change of state made after both
    // images were set.
    button.setOn(true);
    button.setOn(false);
    QCOMPARE(button.iconLayer()->backgroundColor(), kOff);
    // The image not in use is hidden by a fully transparent colour; its layer stays in place.
    QCOMPARE(button.alternateIconLayer()->backgroundColor().alpha(), 0);
    button.setOn(true);
    QCOMPARE(button.iconLayer()->backgroundColor().alpha(), 0);
    QCOMPARE(button.alternateIconLayer()->backgroundColor(), kOn);
}

void FlatButtonTest::setOnReplacesTheMixedState()
{
    FlatButton button;
    // Starts from the third state, which setOn() must replace with a plain on or off, whichever is
    // asked for.
    button.setState(FlatButton::stateMixed);
    button.setOn(false);
    QCOMPARE(button.state(), FlatButton::stateOff);
    button.setOn(true);
    QCOMPARE(button.state(), FlatButton::stateOn);
    // The animations of the real change are cleared first, so any found below would come from the
    // repeated setOn(true), which has to do nothing.
    button.layer()->removeAllAnimations();
    button.setOn(true);
    QVERIFY(button.layer()->animationKeys().isEmpty());
}

void FlatButtonTest::iconIsTintedThroughTheImage()
{
    FlatButton button;
    button.resize(60, 40);
    button.setButtonColor(Qt::white);
    button.setIconColor(kOn);
    button.setImage(iconImage());
    button.setImagePosition(FlatButton::ImagePosition::imageOnly);
    // The colour animations of 0.1 seconds have not run: move them to their end. Those
    // of the icon lie a level deeper than removeAnimations() reaches.
    button.removeAnimations();
    QVariantAnimation* fade = button.iconLayer()->animationForKey(VQLayer::backgroundColorKey);
    QVERIFY(fade);
    // Moves the fade to its end without waiting, so the icon layer shows its final colour when the
    // picture is taken.
    fade->setCurrentTime(fade->duration());
    const QImage image = grab(button);
    // The icon sits at the top-left corner; its opaque square shows the icon colour and
    // its transparent rim the body.
    QVERIFY(sameColor(at(image, 8, 8), kOn, 2));
    // The opaque square covers 4 to 12 in both directions: (8, 8) is its middle, while a height of
    // 2.25 falls in the rim above it. The next point lies outside the 16 by 16 icon altogether.
    QVERIFY(sameColor(at(image, 8, 2.25), QColor(Qt::white), 2));
    QVERIFY(sameColor(at(image, 30, 20), QColor(Qt::white), 2));
}

VQ_QTEST_MAIN(FlatButtonTest)
#include "FlatButtonTest.moc"
