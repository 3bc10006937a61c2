// The vertically centred text cell in a real list view, drawing and editing at the same
// height, and the task row's progress view with and without its parts.
#include "BrennApp/Kit/VQCancellableProgressView.h"
#include "BrennApp/Kit/VerticalAlignTextFieldCell.h"

#include "KitTestSupport.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

using namespace KitTest;
using VQTest::waitUntil;

class CellsTest : public QObject
{
    Q_OBJECT
private slots:
    void centredRect_data();
    void centredRect();
    void textIsDrawnAndEditedInTheMiddle();
    void progressViewParts();
};

// The expected top is the title's top plus half the difference in height: 0 + (40 - 16) / 2 = 12.
// Text taller than its cell sticks out equally on both sides, 10 + (20 - 30) / 2 = 5, and halves
// are kept, (17 - 10) / 2 = 3.5.
void CellsTest::centredRect_data()
{
    QTest::addColumn<QRectF>("title");
    QTest::addColumn<qreal>("height");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("one line in a tall cell")
        << QRectF(2, 0, 100, 40) << 16.0 << QRectF(2, 12, 100, 16);
    QTest::newRow("taller than the cell")
        << QRectF(2, 10, 100, 20) << 30.0 << QRectF(2, 5, 100, 30);
    QTest::newRow("fractional") << QRectF(0, 0, 50, 17) << 10.0 << QRectF(0, 3.5, 50, 10);
}

void CellsTest::centredRect()
{
    QFETCH(QRectF, title);
    QFETCH(qreal, height);
    QFETCH(QRectF, expected);
    QCOMPARE(VerticalAlignTextFieldCell::centredRect(title, height), expected);
}

void CellsTest::textIsDrawnAndEditedInTheMiddle()
{
    QListWidget list;
    list.resize(300, 200);
    auto* cell = new VerticalAlignTextFieldCell(&list);
    // The view does not take ownership of its delegate; the parent given above deletes it.
    list.setItemDelegate(cell);
    auto* item = new QListWidgetItem(QStringLiteral("Archive name"), &list);
    item->setSizeHint(QSize(280, 60));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    const QRect row = list.visualItemRect(item);
    QWidget* viewport = list.viewport();
    QImage image(viewport->size() * kRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kRatio);
    image.fill(Qt::white);
    // DrawWindowBackground is left out, so the white fill stays behind the text and dark pixels
    // can be taken for ink.
    viewport->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect ink = pixelBox(image, [](QRgb p) { return qGray(p) < 128; });
    QVERIFY(!ink.isEmpty());
    // Back from pixels to widget units. The bottom row is inclusive, hence the + 1: rows 50 to 69
    // at a ratio of 2 give 120 / 2 / 2 = 30.
    const qreal inkCentre = (ink.top() + ink.bottom() + 1) / 2.0 / kRatio;
    // The tolerance of 3 is needed because letters do not fill their line evenly above and below
    // its middle.
    QVERIFY2(std::abs(inkCentre - row.center().y()) <= 3,
             qPrintable(QStringLiteral("%1 vs %2").arg(inkCentre).arg(row.center().y())));

    list.editItem(item);
    QLineEdit* editor = nullptr;
    // The assignment inside the condition keeps the editor that was found for the checks below.
    QVERIFY(waitUntil([&] { return (editor = list.findChild<QLineEdit*>()) != nullptr; }, 5000));
    const QRect edited = editor->geometry();
    QVERIFY(std::abs(edited.center().y() - row.center().y()) <= 1);
    // An editor as tall as the row would be centred too, so its height has to be checked as well.
    QVERIFY(edited.height() < row.height());
}

void CellsTest::progressViewParts()
{
    // A view made by the plain constructor has no parts, so code using the getters must expect
    // null.
    VQCancellableProgressView bare;
    QVERIFY(!bare.primaryTextField() && !bare.progressIndicator() && !bare.secondaryTextField() &&
            !bare.cancelButton());

    std::unique_ptr<VQCancellableProgressView> view(VQCancellableProgressView::loadFromXib());
    QVERIFY(view->primaryTextField() && view->progressIndicator() && view->secondaryTextField() &&
            view->cancelButton());
    view->primaryTextField()->setText(QStringLiteral("Extracting"));
    view->progressIndicator()->setValue(500);
    bool cancelled = false;
    // The lambda refers to a local variable, which is still alive when the view and its button are
    // destroyed below.
    QObject::connect(view->cancelButton(), &QAbstractButton::clicked, [&] { cancelled = true; });
    view->cancelButton()->click();
    QVERIFY(cancelled);
    // The parts go with the view; the references do not dangle.
    QPointer<QLabel> primary = view->primaryTextField();
    // Deleting the view deletes its label, and the QPointer taken before that turns null by
    // itself.
    view.reset();
    QVERIFY(primary.isNull());
}

VQ_QTEST_MAIN(CellsTest)
#include "CellsTest.moc"
