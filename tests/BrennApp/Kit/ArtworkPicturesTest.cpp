// Writes a picture of every drawing of the kit, normal, highlighted and in the dark
// appearance, into the build's test-output/artwork folder for people to look at.
#include "BrennApp/Kit/FlatButton.h"
#include "BrennApp/Kit/HUDNSView.h"
#include "BrennApp/Kit/ProgressHUD.h"
#include "BrennApp/Kit/ProgressIndicatorLayer.h"
#include "BrennApp/Kit/VQMessageHUD.h"
#include "BrennApp/Kit/VQNamedColors.h"
#include "BrennApp/Kit/VQPCComponents.h"

#include "KitTestSupport.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

#include <functional>

namespace {

using K = VQPCComponents;

// What one drawing needs to be rendered: the size of its picture and the arguments handed to
// K::perform.
struct Sample
{
    QSizeF size;
    // Positional, in the order of the parts in the drawing's name; the frame comes first.
    QVariantList arguments;
};

// Turns a name such as "drawTipsWithFrame:" into "Tips". It cuts by length and does not check what
// it removes, so a name with another beginning or ending would lose the wrong letters.
QString shortName(const QString& name)
{
    // The text before the first colon; the remaining parts name further arguments.
    QString s = name.section(QLatin1Char(':'), 0, 0);
    s.remove(0, 4); // "draw"
    s.chop(int(qstrlen("WithFrame")));
    return s;
}

QString titleFor(const QString& s)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("AddFiles"), QStringLiteral("Add")},
        {QStringLiteral("DeleteFiles"), QStringLiteral("Remove")},
        {QStringLiteral("MoreTools"), QStringLiteral("More Tools")},
        {QStringLiteral("Feedback"), QStringLiteral("Feedback")},
        {QStringLiteral("Password"), QStringLiteral("Passwords")},
        {QStringLiteral("Settings"), QStringLiteral("Settings")},
        {QStringLiteral("Tips"), QStringLiteral("Tips")},
        {QStringLiteral("ExtractAll"), QStringLiteral("Extract All")},
        {QStringLiteral("ExtractSelected"), QStringLiteral("Extract Selected")},
        {QStringLiteral("CompressButton"), QStringLiteral("Compress")},
        {QStringLiteral("ExtractButton"), QStringLiteral("Extract")},
        {QStringLiteral("SecureExtractButton"), QStringLiteral("Secure Extract")},
        {QStringLiteral("CancelSecureExtractButton"), QStringLiteral("Cancel")},
        {QStringLiteral("DropAcceptView"),
         QStringLiteral("Drag and drop \uFB01les here or click to add \uFB01les")},
    };
    return titles.value(s);
}

/// Arguments of a drawing, taken from the shape of its name.
Sample sampleFor(const QString& name, bool highlighted, bool dark)
{
    const QString s = shortName(name);
    // Each argument adds one colon to the name, so this is the number of arguments the drawing
    // takes.
    const int parts = int(name.count(QLatin1Char(':')));
    auto named = [dark](const char* n) { return QVariant(VQNamedColors::color(n, dark)); };
    // The toolbar drawings, known by their background argument. They take six arguments, or seven
    // when the name also has a tint.
    if (name.contains(QLatin1String("bgNormal"))) {
        const QSizeF size(s == QLatin1String("ExtractSelected") ? 86 : 63, 45);
        QVariantList a{QRectF(QPointF(), size), named(VQNamedColors::toolbarBgColorNormal),
                       named(VQNamedColors::toolbarBgColorHighlighted)};
        // The tint stands before the text colour, and both get the same colour. Appending it later
        // would shift the arguments behind it.
        if (name.contains(QLatin1String("tintColor")))
            a << named(VQNamedColors::toolbarTextColor);
        a << named(VQNamedColors::toolbarTextColor) << highlighted << titleFor(s);
        return {size, a};
    }
    // Tested before the general "resizing" case, so this drawing gets its own five arguments even
    // if its name contains that word too.
    if (s == QLatin1String("DropAcceptView")) {
        const QSizeF size(350, 260);
        return {size,
                {QRectF(QPointF(), size), qint64(K::ResizingBehavior::fitProportionally),
                 named(VQNamedColors::dropTargetInstructionTextColor), highlighted, titleFor(s)}};
    }
    // Neither highlighted nor dark enters these three arguments, so the looks of such a drawing
    // differ just in the window colour given to render().
    if (name.contains(QLatin1String("resizing"))) {
        const QSizeF size(s.startsWith(QLatin1String("Compress")) ||
                                  s.startsWith(QLatin1String("ExtractButton"))
                              ? 142
                              : 140,
                          35);
        return {
            size,
            {QRectF(QPointF(), size), qint64(K::ResizingBehavior::stretchToTarget), titleFor(s)}};
    }
    // What remains are the small icons: 30 by 30, or 30 by 42 for the one named here.
    const QSizeF size(30, s == QLatin1String("RealCompressedFileAction") ? 42 : 30);
    QVariantList a{QRectF(QPointF(), size)};
    // Two colons mean a frame and a tint; with one colon the frame is the sole argument.
    if (parts == 2)
        a << named(VQNamedColors::actionButtonTint);
    return {size, a};
}

} // namespace

// The checks cover that a drawing is known and its file can be saved. How the pictures look is
// left to the person who opens them.
class ArtworkPicturesTest : public QObject
{
    Q_OBJECT
private slots:
    void writesEveryDrawing();
    void writesTheOverlaysAndTheFlatButton();
};

void ArtworkPicturesTest::writesEveryDrawing()
{
    const QString folder = VQTest::outputDirectory() + QStringLiteral("/artwork");
    // mkpath creates missing parent folders and also succeeds when the folder is already there.
    QVERIFY(QDir().mkpath(folder));
    const QStringList names = K::drawingNames();
    // Adding or removing a drawing fails here first, as a reminder to look at sampleFor() and
    // titleFor() as well.
    QCOMPARE(names.size(), 19);
    struct Look
    {
        const char* suffix;
        bool highlighted;
        bool dark;
    };
    const Look looks[] = {
        {"normal", false, false}, {"highlighted", true, false}, {"dark", false, true}};
    // One sheet with every picture at twice its size, a row per drawing.
    constexpr int kCell = 360, kRowHeight = 280, kSheetScale = 2;
    // Three looks across and one row per drawing: 3 * 360 * 2 = 2160 pixels wide and, with 19
    // drawings, 19 * 280 = 5320 high.
    QImage sheet(3 * kCell * kSheetScale, int(names.size()) * kRowHeight, QImage::Format_ARGB32);
    sheet.fill(QColor(0x80, 0x80, 0x80));
    // Declared after the sheet, so it is destroyed first when a failed QVERIFY leaves the function
    // early; a painter must not outlive its image.
    QPainter sheetPainter(&sheet);
    int row = 0;
    for (const QString& name : names) {
        int column = 0;
        for (const Look& look : looks) {
            const Sample sample = sampleFor(name, look.highlighted, look.dark);
            const QColor window = look.dark ? QColor(0x1e, 0x1f, 0x22) : QColor(0xff, 0xff, 0xff);
            // Set from inside the render callback. It stays false when perform() does not accept
            // the name or arguments, which would otherwise just leave an empty picture.
            bool drawn = false;
            const QImage image = KitTest::render(
                sample.size, [&](QPainter& p) { drawn = K::perform(name, p, sample.arguments); },
                window);
            QVERIFY2(drawn, qPrintable(name));
            const QString file = QStringLiteral("%1/%2-%3.png")
                                     .arg(folder, shortName(name), QLatin1String(look.suffix));
            QVERIFY2(image.save(file), qPrintable(file));
            // The two factors multiply: a 63 by 45 drawing is enlarged to 126 by 90 here and to
            // 252 by 180 in the call below. The 350 by 260 drawing keeps its size, because
            // enlarging it would run past the row height of 280.
            const QSizeF shown = sample.size.width() > 200 ? sample.size : sample.size * 2;
            sheetPainter.drawImage(
                QRectF(QPointF(column * kCell * kSheetScale + 8, row * kRowHeight + 8),
                       shown * (sample.size.width() > 200 ? 1 : kSheetScale)),
                image);
            ++column;
        }
        ++row;
    }
    // Painting has to be finished before the sheet is saved.
    sheetPainter.end();
    QVERIFY(sheet.save(folder + QStringLiteral("/all-drawings.png")));
}

void ArtworkPicturesTest::writesTheOverlaysAndTheFlatButton()
{
    const QString folder = VQTest::outputDirectory() + QStringLiteral("/artwork");
    QVERIFY(QDir().mkpath(folder));
    // QVERIFY2 returns from the lambda alone. A failed save is recorded as a failure of the test,
    // but the calling loop carries on with the next picture.
    auto save = [&](QWidget& widget, const QString& name) {
        const QImage image = KitTest::grab(widget);
        QVERIFY2(image.save(QStringLiteral("%1/%2.png").arg(folder, name)), qPrintable(name));
    };

    // The progress overlay in each mode, light and dark, over a grey container.
    struct Mode
    {
        const char* name;
        std::function<void(ProgressHUD&)> show;
    };
    // The show call selects what the overlay contains, so a further mode needs just one more row.
    const Mode modes[] = {
        {"spinner", [](ProgressHUD& h) { h.showIndeterminate(QStringLiteral("Loading")); }},
        {"progress", [](ProgressHUD& h) { h.showProgress(0.6, QStringLiteral("60 %")); }},
        {"info", [](ProgressHUD& h) { h.showInfo(QStringLiteral("Information")); }},
        {"success", [](ProgressHUD& h) { h.showSuccess(QStringLiteral("Done")); }},
        {"error", [](ProgressHUD& h) { h.showError(QStringLiteral("Failed")); }},
        {"text", [](ProgressHUD& h) { h.showText(QStringLiteral("Text alone")); }},
    };
    for (bool dark : {false, true}) {
        for (const Mode& mode : modes) {
            // A new container and overlay for each picture, so nothing is left over from the mode
            // before. The overlay is declared later and therefore destroyed before the container
            // it points to.
            QWidget container;
            container.resize(320, 240);
            container.setAutoFillBackground(true);
            QPalette palette = container.palette();
            palette.setColor(QPalette::Window, QColor(0x9a, 0x9a, 0x9a));
            container.setPalette(palette);
            ProgressHUD hud;
            hud.setContainerView(&container);
            hud.setPosition(ProgressHUDPosition::center);
            hud.setHudStyle(dark ? ProgressHUDStyle::dark() : ProgressHUDStyle::light());
            mode.show(hud);
            // The indicator can be null depending on the mode, so it has to be checked.
            if (hud.progressIndicator()) {
                // Light a few fins, as a running spinner would show them.
                for (int i = 0; i < 6; ++i)
                    hud.progressIndicator()->advancePosition();
            }
            // 320 by 240 units become 640 by 480 pixels. The ratio must be set before rendering,
            // or the container would fill just the top-left quarter.
            QImage image(container.size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            container.render(&image);
            const QString name = QStringLiteral("ProgressHUD-%1-%2")
                                     .arg(QLatin1String(mode.name),
                                          dark ? QLatin1String("dark") : QLatin1String("light"));
            QVERIFY(image.save(QStringLiteral("%1/%2.png").arg(folder, name)));
            hud.hide(false);
        }
    }

    // The three message banners.
    for (int kind = 0; kind <= 2; ++kind) {
        QWidget host;
        host.resize(560, 80);
        auto* hud = new VQMessageHUD;
        // The result is dereferenced unchecked, so the loop must stay within the raw values that
        // have a type.
        hud->setType(*hudTypeFromRawValue(kind));
        hud->setText(QStringLiteral("The archive was extracted into Downloads."));
        hud->showIn(&host);
        // Null removes the view's graphics effect, so the picture is taken without it.
        hud->view()->setGraphicsEffect(nullptr);
        save(*hud->view(),
             QStringLiteral("VQMessageHUD-%1")
                 .arg(VQMessageHUD::imageNameForType(*hudTypeFromRawValue(kind))));
    }

    // The flat button off and on.
    FlatButton button;
    button.resize(120, 36);
    button.setTitle(QStringLiteral("Flat"));
    button.setBorderColor(QColor(0x88, 0x88, 0x88));
    button.setActiveButtonColor(QColor(0x5b, 0x8d, 0xd6));
    button.setActiveTextColor(Qt::white);
    button.setActiveBorderColor(QColor(0x5b, 0x8d, 0xd6));
    for (bool on : {false, true}) {
        button.setOn(on);
        // setOn() can start colour animations. They are dropped before the picture is taken, which
        // would otherwise show a colour partway between off and on.
        button.removeAnimations();
        save(button,
             QStringLiteral("FlatButton-%1").arg(on ? QLatin1String("on") : QLatin1String("off")));
    }
}

VQ_QTEST_MAIN(ArtworkPicturesTest)
#include "ArtworkPicturesTest.moc"
