// The kit's buttons: each paints its drawing in its bounds, the hover buttons follow the
// pointer and repaint, the colours follow the desktop's appearance, and the footer and
// row buttons keep one look in every state.
#include "BrennApp/Kit/AddFileButton.h"
#include "BrennApp/Kit/CancelSecureExtractButton.h"
#include "BrennApp/Kit/CompressButton.h"
#include "BrennApp/Kit/DeleteButton.h"
#include "BrennApp/Kit/ErrorFileActionButton.h"
#include "BrennApp/Kit/ExtractAllButton.h"
#include "BrennApp/Kit/ExtractButton.h"
#include "BrennApp/Kit/ExtractSelectedButton.h"
#include "BrennApp/Kit/FeedbackButton.h"
#include "BrennApp/Kit/MoreToolsButton.h"
#include "BrennApp/Kit/MouseHoverSensitiveView.h"
#include "BrennApp/Kit/PasswordButton.h"
#include "BrennApp/Kit/PendingOperationView.h"
#include "BrennApp/Kit/PreviewArchiveActionButton.h"
#include "BrennApp/Kit/RevealCompressedFileActionButton.h"
#include "BrennApp/Kit/RevealExtractedButton.h"
#include "BrennApp/Kit/SecureExtractButton.h"
#include "BrennApp/Kit/SettingsButton.h"
#include "BrennApp/Kit/TipsButton.h"
#include "BrennApp/Kit/VQCancellableProgressView.h"
#include "BrennApp/Kit/VQDropTargeButton.h"
#include "BrennApp/Kit/VQInlineButton.h"
#include "BrennApp/Kit/VQMessageHUD.h"
#include "BrennApp/Kit/VQNamedColors.h"
#include "BrennApp/Kit/VQPCComponents.h"
#include "BrennApp/Kit/VQRoundTexuredButton.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQUtil.h"

#include "KitTestSupport.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPalette>
#include <QtTest>

#include <functional>
#include <memory>

using K = VQPCComponents;
using RB = VQPCComponents::ResizingBehavior;
using namespace KitTest;
using VQTest::waitUntil;

namespace {

using Factory = std::function<QWidget*(QWidget*)>;
using Drawing = std::function<void(QPainter&, const QRectF&)>;

// Each test builds a widget, grabs it into an image and checks pixels or state. The data-driven
// paint test compares a widget made by a Factory with the same picture painted straight through a
// Drawing, pixel for pixel. Hover tests put the widget in a Host, wait until that window is
// active, then send synthetic enter and leave events. A PaintCounter shows that a change scheduled
// a repaint by itself, so its count is read before the next grab, which paints too. The
// application palette is shared by all tests and is reset after each one.
QColor named(const char* name)
{
    return VQNamedColors::color(QString::fromLatin1(name));
}

// Both sides of the comparison use this title: toolbar() sets it on the button and the expected
// drawings receive it. Two different texts would make the images differ.
const QString kTitle = QStringLiteral("Title");

// Makes a factory for buttons that take a title. T needs a constructor from a parent widget and
// setButtonTitle(); the parent owns the new button.
template<typename T>
Factory toolbar()
{
    return [](QWidget* parent) {
        auto* b = new T(parent);
        b->setButtonTitle(kTitle);
        return b;
    };
}

// Makes a factory for widgets whose title the test does not set, among them the ones that show a
// localized text of their own.
template<typename T>
Factory plain()
{
    return [](QWidget* parent) { return new T(parent); };
}

// Enters the widget without moving the real pointer. sendEvent delivers before it returns, so the
// caller can check the hover flag on the next line, and it does not take ownership, so the event
// may live on the stack.
void sendEnter(QWidget* w)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &enter);
}

// Counterpart of sendEnter. A plain QEvent is enough, as Qt's leave event carries no position.
void sendLeave(QWidget* w)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

/// A shown, active window holding one widget at (10, 10).
struct Host
{
    QWidget window;
    // Not owned here: the factory gives the widget to window as a child, and window deletes it.
    QWidget* child = nullptr;

    // The child is made before show(), so it appears together with its parent; a child added to a
    // visible window stays hidden until it is shown itself. A size of 63 x 45 gives a window of
    // 103 x 85. Activation is only requested here and arrives later, so tests that depend on it
    // must wait with qWaitForWindowActive.
    Host(const Factory& make, const QSize& size)
    {
        window.resize(size + QSize(40, 40));
        child = make(&window);
        child->setGeometry(QRect(QPoint(10, 10), size));
        window.show();
        window.activateWindow();
    }
};

} // namespace

// Lets the test data columns store the two function types as Qt meta-types. The macro has to stand
// outside the anonymous namespace.
Q_DECLARE_METATYPE(Factory)
Q_DECLARE_METATYPE(Drawing)

class KitButtonsTest : public QObject
{
    Q_OBJECT
private slots:
    // QtTest finds these slots by name. cleanup() runs after each test function and each data row,
    // and a slot ending in _data fills the table for the slot with the same name without the
    // suffix. Rename such a pair together, or QFETCH finds no data.
    void cleanup();
    void buttonsPaintTheirDrawingInTheirBounds_data();
    void buttonsPaintTheirDrawingInTheirBounds();
    void hoverEnterAndLeaveRepaint();
    void hoverViewFollowsThePointer();
    void ownerClearsTheHoverLook();
    void titleChangeRepaintsWhileHovered();
    void paletteChangeRepaintsInTheDarkColours();
    void kitDrawnButtonsKeepOneLook_data();
    void kitDrawnButtonsKeepOneLook();
    void dropTargetLightsOnlyItsBorder();
    void roundTexturedButtonPaintsItsColours();
    void inlineButtonTitleColour();
    void namedColoursHaveBothAppearances();
    void stringTablesHoldEveryKitKey();
};

void KitButtonsTest::cleanup()
{
    // The palette belongs to the whole application. Resetting it here and not at the end of the
    // test that darkens it also covers a failed QVERIFY, which leaves the test function at once.
    QApplication::setPalette(QPalette());
}

// Each row pairs a factory and a size with the drawing the widget is expected to show. Nothing is
// painted here; the drawings are run later by the test function.
void KitButtonsTest::buttonsPaintTheirDrawingInTheirBounds_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Drawing>("drawing");

    const QColor bgN = named(VQNamedColors::toolbarBgColorNormal);
    const QColor bgH = named(VQNamedColors::toolbarBgColorHighlighted);
    const QColor text = named(VQNamedColors::toolbarTextColor);
    const QColor tint = named(VQNamedColors::actionButtonTint);
    // The outer lambda runs only while the table is built and may capture by reference. The inner
    // one is stored in the row and outlives this function, so it must copy the colours and the
    // drawing function; references to these locals would dangle.
    auto plainToolbar = [&](auto draw) {
        return Drawing(
            [=](QPainter& p, const QRectF& f) { draw(p, f, bgN, bgH, text, false, kTitle); });
    };
    // For drawings that take one colour argument more than those of plainToolbar. The text colour
    // is passed for both.
    auto tinted = [&](auto draw) {
        return Drawing(
            [=](QPainter& p, const QRectF& f) { draw(p, f, bgN, bgH, text, text, false, kTitle); });
    };
    // Shared by most toolbar rows. The 45 points are also the height that
    // titleChangeRepaintsWhileHovered expects from a toolbar button's size hint.
    const QSize bar(70, 45);
    QTest::newRow("AddFileButton")
        << toolbar<AddFileButton>() << bar << plainToolbar(&K::drawAddFilesWithFrame);
    QTest::newRow("DeleteButton") << toolbar<DeleteButton>() << bar
                                  << plainToolbar(&K::drawDeleteFilesWithFrame);
    QTest::newRow("TipsButton") << toolbar<TipsButton>() << bar << tinted(&K::drawTipsWithFrame);
    QTest::newRow("MoreToolsButton")
        << toolbar<MoreToolsButton>() << bar << tinted(&K::drawMoreToolsWithFrame);
    QTest::newRow("FeedbackButton")
        << toolbar<FeedbackButton>() << bar << tinted(&K::drawFeedbackWithFrame);
    QTest::newRow("PasswordButton")
        << toolbar<PasswordButton>() << bar << tinted(&K::drawPasswordWithFrame);
    QTest::newRow("SettingsButton")
        << toolbar<SettingsButton>() << bar << tinted(&K::drawSettingsWithFrame);
    QTest::newRow("ExtractAllButton")
        << toolbar<ExtractAllButton>() << bar << plainToolbar(&K::drawExtractAllWithFrame);
    // Gets 90 points of width where the other toolbar rows have 70.
    QTest::newRow("ExtractSelectedButton") << toolbar<ExtractSelectedButton>() << QSize(90, 45)
                                           << plainToolbar(&K::drawExtractSelectedWithFrame);
    // The only row drawn with fitProportionally. Its colour and text are looked up when the
    // drawing runs, not when the row is built.
    QTest::newRow("VQDropTargeButton")
        << plain<VQDropTargeButton>() << QSize(400, 300)
        << Drawing([](QPainter& p, const QRectF& f) {
               K::drawDropAcceptViewWithFrame(
                   p, f, RB::fitProportionally,
                   named(VQNamedColors::dropTargetInstructionTextColor), false,
                   localized(QString::fromUtf8(VQDropTargeButton::instructionKey)));
           });
    // For drawings stretched to the widget's bounds with a localized title. Only the key's pointer
    // is copied, which is enough because the keys passed are constants of the button classes; the
    // text is looked up at drawing time.
    auto design = [](auto draw, const char* key) {
        return Drawing([=](QPainter& p, const QRectF& f) {
            draw(p, f, RB::stretchToTarget, localized(QString::fromUtf8(key)));
        });
    };
    QTest::newRow("CompressButton")
        << plain<CompressButton>() << QSize(200, 40)
        << design(&K::drawCompressButtonWithFrame, CompressButton::titleKey);
    QTest::newRow("ExtractButton")
        << plain<ExtractButton>() << QSize(142, 35)
        << design(&K::drawExtractButtonWithFrame, ExtractButton::titleKey);
    QTest::newRow("SecureExtractButton")
        << plain<SecureExtractButton>() << QSize(140, 35)
        << design(&K::drawSecureExtractButtonWithFrame, SecureExtractButton::titleKey);
    QTest::newRow("CancelSecureExtractButton")
        << plain<CancelSecureExtractButton>() << QSize(150, 30)
        << design(&K::drawCancelSecureExtractButtonWithFrame, CancelSecureExtractButton::titleKey);
    // For row buttons, whose drawings take a frame and a single tint. The tint is copied through
    // both lambdas, as the inner one outlives this function.
    auto row = [=](auto draw) {
        return Drawing([=](QPainter& p, const QRectF& f) { draw(p, f, tint); });
    };
    QTest::newRow("PreviewArchiveActionButton")
        << plain<PreviewArchiveActionButton>() << QSize(30, 30)
        << row(&K::drawPreviewArchiveActionWithFrame);
    // The one row button that is tested in a frame that is not square.
    QTest::newRow("RevealCompressedFileActionButton")
        << plain<RevealCompressedFileActionButton>() << QSize(30, 42)
        << row(&K::drawRealCompressedFileActionWithFrame);
    QTest::newRow("RevealExtractedButton") << plain<RevealExtractedButton>() << QSize(30, 30)
                                           << row(&K::drawReavalExtractedActionWithFrame);
    // This drawing and the next take no colour from the caller, so they need neither the tint nor
    // the row helper.
    QTest::newRow("ErrorFileActionButton")
        << plain<ErrorFileActionButton>() << QSize(30, 30)
        << Drawing([](QPainter& p, const QRectF& f) { K::drawErrorFileActionWithFrame(p, f); });
    QTest::newRow("PendingOperationView") << plain<PendingOperationView>() << QSize(30, 30)
                                          << Drawing([](QPainter& p, const QRectF& f) {
                                                 K::drawPendingOperationActionWithFrame(p, f);
                                             });
}

void KitButtonsTest::buttonsPaintTheirDrawingInTheirBounds()
{
    QFETCH(Factory, make);
    QFETCH(QSize, size);
    QFETCH(Drawing, drawing);
    // The parent is never shown, so no pointer or window activation can change the look. It also
    // deletes the widget at the end.
    QWidget parent;
    QWidget* widget = make(&parent);
    widget->resize(size);
    // Both images start transparent and use ratio 2, so a 70 x 45 button is compared as 140 x 90
    // pixels. The drawing starts at the origin, as the widget's own coordinates do.
    const QImage expected =
        render(QSizeF(size), [&](QPainter& p) { drawing(p, QRectF(QPointF(), QSizeF(size))); });
    // An exact comparison without tolerance: a shift by half a point or a stray pixel fails the
    // row.
    QCOMPARE(grab(*widget), expected);
}

void KitButtonsTest::hoverEnterAndLeaveRepaint()
{
    Host host(toolbar<SettingsButton>(), QSize(63, 45));
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    // Valid because the factory above created exactly this type; the static_cast itself checks
    // nothing.
    auto* button = static_cast<SettingsButton*>(host.child);
    PaintCounter paints(button);
    // The point (30, 2) is pixel (60, 4) of the image, close to the top edge, where the background
    // is expected rather than the icon or title.
    QVERIFY(sameColor(at(grab(*button), 30, 2), named(VQNamedColors::toolbarBgColorNormal)));

    // Taken after the grab, because rendering the widget delivers a paint event that the counter
    // counts as well.
    const int before = paints.count;
    sendEnter(button);
    QVERIFY(button->isMoseHovering());
    // The repaint comes through the event loop. Waiting for it before the next grab proves that
    // the button asked for it, since the grab would show the new colour even without a scheduled
    // repaint.
    QVERIFY(waitUntil([&] { return paints.count > before; }, 5000));
    QVERIFY(sameColor(at(grab(*button), 30, 2), named(VQNamedColors::toolbarBgColorHighlighted)));

    // A new baseline, as the grab above has raised the count again.
    const int entered = paints.count;
    sendLeave(button);
    QVERIFY(!button->isMoseHovering());
    QVERIFY(waitUntil([&] { return paints.count > entered; }, 5000));
    QVERIFY(sameColor(at(grab(*button), 30, 2), named(VQNamedColors::toolbarBgColorNormal)));
}

void KitButtonsTest::hoverViewFollowsThePointer()
{
    Host host(plain<MouseHoverSensitiveView>(), QSize(50, 50));
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    auto* view = static_cast<MouseHoverSensitiveView*>(host.child);
    sendEnter(view);
    QVERIFY(view->isMoseHovering());
    // Clears the flag again, so that the last check below can only be about the second enter
    // event.
    sendLeave(view);
    QVERIFY(!view->isMoseHovering());

    // The hover look belongs to the active window only.
    QWidget other;
    other.show();
    other.activateWindow();
    // Activation is asynchronous. Without this wait the host could still be the active window when
    // the enter event arrives, and the view would rightly start hovering.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    sendEnter(view);
    QVERIFY(!view->isMoseHovering());
}

void KitButtonsTest::ownerClearsTheHoverLook()
{
    Host host(toolbar<AddFileButton>(), QSize(63, 45));
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    auto* button = static_cast<AddFileButton*>(host.child);
    // No leave event follows in this test, so only the owner's call can bring the normal colour
    // back.
    sendEnter(button);
    QVERIFY(button->isMoseHovering());
    // After a click that opens a sheet the owner turns the look off, pointer or not.
    button->setIsMoseHovering(false);
    QVERIFY(sameColor(at(grab(*button), 30, 2), named(VQNamedColors::toolbarBgColorNormal)));
}

void KitButtonsTest::titleChangeRepaintsWhileHovered()
{
    Host host(toolbar<PasswordButton>(), QSize(70, 45));
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    auto* button = static_cast<PasswordButton*>(host.child);
    // The button stays hovered to the end of the test, which lets the colour check below show that
    // a new title does not drop the hover look.
    sendEnter(button);
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    PaintCounter paints(button);
    const QImage before = grab(*button);
    button->setButtonTitle(QStringLiteral("Passwords"));
    QVERIFY(waitUntil([&] { return paints.count > 0; }, 5000));
    const QImage after = grab(*button);
    QVERIFY(after != before);
    // The point (35, 2) is in the middle of the 70-point width and near the top edge, where the
    // background is expected.
    QVERIFY(sameColor(at(after, 35, 2), named(VQNamedColors::toolbarBgColorHighlighted)));
    // The title does not grow the drawing: the hint only widens for a longer title.
    QVERIFY(button->sizeHint().height() == 45 && button->sizeHint().width() >= 63);
}

void KitButtonsTest::paletteChangeRepaintsInTheDarkColours()
{
    Host host(toolbar<MoreToolsButton>(), QSize(63, 45));
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    auto* button = static_cast<MoreToolsButton*>(host.child);
    // The test needs a light start; on a palette that is already dark, the change below would
    // prove nothing.
    QVERIFY(!VQUtil::isDarkMode());
    PaintCounter paints(button);

    // A nearly black window colour (32, 32, 34) with white text is what isDarkMode() is expected
    // to recognise as dark.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x22));
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    QVERIFY(VQUtil::isDarkMode());
    // No grab has happened since the counter was installed, so a count above zero comes from the
    // widget's own painting.
    QVERIFY(waitUntil([&] { return paints.count > 0; }, 5000));
    const QColor bg = at(grab(*button), 30, 2);
    // The expected colour is asked for with the dark flag set, so it does not depend on how the
    // current appearance is detected.
    QVERIFY(sameColor(bg, VQNamedColors::color(VQNamedColors::toolbarBgColorNormal, true)));
}

// Three buttons stand for the kind whose look ignores hover, press and disabling.
void KitButtonsTest::kitDrawnButtonsKeepOneLook_data()
{
    QTest::addColumn<Factory>("make");
    QTest::newRow("CompressButton") << plain<CompressButton>();
    QTest::newRow("SecureExtractButton") << plain<SecureExtractButton>();
    QTest::newRow("RevealExtractedButton") << plain<RevealExtractedButton>();
}

void KitButtonsTest::kitDrawnButtonsKeepOneLook()
{
    QFETCH(Factory, make);
    Host host(make, QSize(142, 35));
    QVERIFY(QTest::qWaitForWindowActive(&host.window));
    // The factory returns a plain QWidget, and setDown() needs the button interface. The checked
    // cast turns a wrong row into a test failure instead of a bad pointer.
    auto* button = qobject_cast<QPushButton*>(host.child);
    QVERIFY(button);
    // The keyboard focus draws a ring (shown with the main window's keyboard tests).
    button->clearFocus();
    // The reference for all the states below. Each grab paints from the current state at once, so
    // no waiting is needed in between.
    const QImage normal = grab(*button);
    sendEnter(button);
    QCOMPARE(grab(*button), normal);
    button->setDown(true);
    QCOMPARE(grab(*button), normal);
    // Released first, so that the disabled look is not tested together with the pressed one. The
    // hover stays on, since no leave event is sent.
    button->setDown(false);
    button->setEnabled(false);
    QCOMPARE(grab(*button), normal);
}

void KitButtonsTest::dropTargetLightsOnlyItsBorder()
{
    VQDropTargeButton target;
    target.resize(350, 260);
    QVERIFY(target.acceptDrops());
    const QImage normal = grab(target);
    // Set directly because the widget is never shown here, and the hover events in this file are
    // sent to widgets in a visible window.
    target.setIsMoseHovering(true);
    const QImage lit = grab(target);
    QVERIFY(normal != lit);
    // The centre of the ring's plus sign is the same; the border's first dash changed.
    QCOMPARE(at(lit, 175, 120), at(normal, 175, 120));
    // Compares channels instead of exact colours, which still works where a thin border blends
    // with what is behind it: the lit dash has more green than blue, the normal one more blue than
    // green.
    const QColor litDash = at(lit, 5, 1), normalDash = at(normal, 5, 1);
    QVERIFY(litDash.green() > litDash.blue());
    QVERIFY(normalDash.blue() > normalDash.green());
}

void KitButtonsTest::roundTexturedButtonPaintsItsColours()
{
    VQRoundTexuredButton button;
    button.resize(120, 30);
    // Empty title: only the body.
    QImage image = grab(button);
    QVERIFY(sameColor(at(image, 60, 15), QColor::fromRgbF(0.5f, 0.5f, 0.5f)));
    // The coordinate 0.1 becomes int(0.2) = 0, so this is the very first pixel. It must stay
    // transparent because the rounded body does not reach the corner.
    QCOMPARE(at(image, 0.1, 0.1).alpha(), 0);

    PaintCounter paints(&button);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // Showing the button paints it, so the baseline is taken once the window is exposed.
    const int shown = paints.count;
    button.setBgColor(Qt::darkGreen);
    QVERIFY(waitUntil([&] { return paints.count > shown; }, 5000));
    QVERIFY(sameColor(at(grab(button), 5, 15), QColor(Qt::darkGreen)));

    button.setText(QStringLiteral("Confirm"));
    button.setTitleColor(Qt::yellow);
    image = grab(button);
    // Yellow has both red and green at 255, while the dark green body has no red, so only title
    // pixels pass. The image is 240 pixels wide: a title from 80 to 161 leaves 80 on the left and
    // 239 - 161 = 78 on the right, a difference of 2, which is within the limit of 3.
    const QRect title = pixelBox(image, [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200; });
    QVERIFY(!title.isEmpty());
    // Centred: as much room left as right, within a pixel or two.
    QVERIFY(std::abs(title.left() - (image.width() - 1 - title.right())) <= 3);
    QCOMPARE(button.text(), QStringLiteral("Confirm"));
}

void KitButtonsTest::inlineButtonTitleColour()
{
    VQInlineButton button(QStringLiteral("More"));
    // The setter is expected to reach the palette's active ButtonText, while titleColor() goes on
    // answering white. Code that wants the colour set here has to ask the palette.
    button.setTitleColor(Qt::red);
    QCOMPARE(button.titleColor(), QColor(Qt::white));
    QCOMPARE(button.palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::red));
    QCOMPARE(button.text(), QStringLiteral("More"));
}

void KitButtonsTest::namedColoursHaveBothAppearances()
{
    const QStringList names = VQNamedColors::names();
    // Has to be raised along with the list whenever a named colour is added.
    QCOMPARE(names.size(), 8);
    for (const QString& name : names) {
        const QColor light = VQNamedColors::color(name, false);
        const QColor dark = VQNamedColors::color(name, true);
        // The two appearances must differ for each name, so a colour entered with the same value
        // twice fails, and the message names it.
        QVERIFY2(light.isValid() && dark.isValid() && light != dark, qPrintable(name));
    }
    // An unknown name gives an invalid colour rather than a substitute, which is what gives the
    // validity check above its meaning.
    QVERIFY(!VQNamedColors::color(QStringLiteral("noSuchColour"), false).isValid());
}

void KitButtonsTest::stringTablesHoldEveryKitKey()
{
    // A new title key has to be added here by hand to be covered. The drop instruction is read as
    // UTF-8 because it holds characters outside Latin-1.
    const QStringList keys = {
        QString::fromLatin1(CompressButton::titleKey),
        QString::fromLatin1(ExtractButton::titleKey),
        QString::fromLatin1(SecureExtractButton::titleKey),
        QString::fromLatin1(CancelSecureExtractButton::titleKey),
        QString::fromUtf8(VQDropTargeButton::instructionKey),
        QString::fromLatin1(VQMessageHUD::closeKey),
        QString::fromLatin1(VQCancellableProgressView::cancelKey),
    };
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        // The literals are joined at compile time, so BRENN_SOURCE_DIR must be defined as a quoted
        // string.
        const QString path = QStringLiteral(BRENN_SOURCE_DIR "/resources/strings/%1/kit.json")
                                 .arg(QLatin1String(language));
        QJsonParseError error{};
        const QJsonDocument table = QJsonDocument::fromJson(VQTest::readFile(path), &error);
        QVERIFY2(error.error == QJsonParseError::NoError && table.isObject(), qPrintable(path));
        for (const QString& key : keys) {
            // A missing key and a value that is not a string both convert to an empty string, so
            // this one check catches them along with empty translations.
            QVERIFY2(!table.object().value(key).toString().isEmpty(),
                     qPrintable(QStringLiteral("%1: %2").arg(path, key)));
        }
    }
    // The drop instruction's English text is the text itself, ligatures and all.
    QCOMPARE(QString::fromUtf8(VQDropTargeButton::instructionKey).size(), 44);
}

// The class with Q_OBJECT is defined in a .cpp, so its moc output must be included below it;
// otherwise the meta-object is missing when linking.
VQ_QTEST_MAIN(KitButtonsTest)
#include "KitButtonsTest.moc"
