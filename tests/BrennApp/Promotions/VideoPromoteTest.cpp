// The media-player offers: the installed editions (none, plain, pro, both) decide the
// button and what is launched through "gio launch"; the store link without a player; a
// view without a file starts the player; a launch that fails shows the alert; closing and
// opening the view and the banner; the offer withheld when there is nothing to offer; the
// background of each appearance.
#include "PromotionsTestSupport.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQError.h"
#include "BrennApp/Promotions/VideoPromoteBanner.h"
#include "BrennApp/Promotions/VideoPromoteView.h"

#include "../Shell/Service/ServiceTestSupport.h"
#include "support/VQTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest/QTest>

using namespace VQPromotionsTest;

namespace {

// The two application ids name both the desktop entry of an edition and its record file, so one
// string ties an installed player to the proof that it ran.
const QString kPlain = QStringLiteral(BRENN_PLAYER_APP_ID);
const QString kPro = QStringLiteral(BRENN_PLAYER_PRO_APP_ID);

// The file an installed edition writes when it is launched. The tests read its existence as "this
// player started" and its content as the arguments it got, so each id needs a file of its own to
// tell the editions apart.
QString recordOf(const QString& id)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
        .filePath(id + QStringLiteral(".record"));
}

// Keeps the names in the order they came. Comparing the result with a list of one name therefore
// also proves that no second event was recorded.
QStringList eventNames(const VQServiceTest::RecordingAnalytics& analytics)
{
    QStringList names;
    for (const auto& event : analytics.events)
        names.append(event.first);
    return names;
}

// What the widget paints at its corner by itself, over nothing.
QColor cornerOf(QWidget* widget)
{
    // An image with an alpha channel, cleared first, lets the test read how opaque the widget's
    // own painting is. An opaque format would lose that.
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawWindowBackground is left out on purpose: with it Qt would first fill the image with the
    // palette's window colour and the translucency could not be measured.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(2, 2);
}

// Searches the whole tree below the window and gives null when there is no alert. An alert is
// found only if it hangs below the host, not if it is a window without a parent.
QMessageBox* alertOn(QWidget* window)
{
    return window->findChild<QMessageBox*>();
}

} // namespace

// Every test starts with a new host window and a new URL catcher from init(), sets up its own
// editions, puts an offer into the host with place() and then looks at three traces: URLs caught,
// record files written and alerts below the host. Links, media file and light palette are set once
// in initTestCase(), so a test that changes the links must put them back.
class VideoPromoteTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<VQServiceTest::UrlCatcher> m_catcher;
    std::unique_ptr<QWidget> m_host;
    QString m_media;
    // The palette at the start of the run. init() restores it because the appearance test changes
    // the palette of the whole application.
    QPalette m_lightPalette;

    // Brings both editions to exactly the asked state, whatever was there before: (false, true)
    // removes the plain entry and installs the pro one. Old records are deleted in either case, so
    // a record found later can only come from a launch made after this call. The broken flag
    // reaches only the editions that get installed.
    void installEditions(bool plain, bool pro, bool broken = false)
    {
        for (const auto& [id, wanted] : {std::pair{kPlain, plain}, std::pair{kPro, pro}}) {
            QFile::remove(recordOf(id));
            if (wanted)
                installDesktopEntry(id, recordOf(id), broken);
            else
                removeDesktopEntry(id);
        }
    }

    // A template so that the caller gets its own type back and can reach members such as
    // btnOpen().
    template<class Offer>
    Offer* place(Offer* offer)
    {
        // The host owns the offer from here on and deletes it in cleanup() if the test left it
        // open. setParent() also hides a widget, which is why show() has to come after it.
        offer->setParent(m_host.get());
        offer->setGeometry(m_host->rect());
        offer->show();
        return offer;
    }

private slots:
    void initTestCase()
    {
        VQPromotionLinks::setCurrent(links());
        m_lightPalette = QApplication::palette();
        // A media file with a blank, a quote and a leading dash in its name.
        m_media = QDir::home().filePath(QStringLiteral("cache/-a \"clip\".mp4"));
        QVERIFY(VQTest::writeFile(m_media, QByteArray(64, '\0')));
    }

    void init()
    {
        // A new catcher for each test means its list of opened URLs starts empty, and whole-list
        // comparisons hold.
        m_catcher = std::make_unique<VQServiceTest::UrlCatcher>(caughtSchemes());
        m_host = std::make_unique<QWidget>();
        m_host->resize(560, 400);
        m_host->show();
        QApplication::setPalette(m_lightPalette);
    }

    void cleanup()
    {
        // The host goes first and takes the offers and alerts below it along while the catcher is
        // still in place. Removing both editions last leaves no desktop entry or record for the
        // next test.
        m_host.reset();
        m_catcher.reset();
        installEditions(false, false);
    }

    void editionsDecideWhatOpens_data()
    {
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("pro");
        QTest::addColumn<QString>("launched"); // empty: the store page
        QTest::newRow("none") << false << false << QString();
        QTest::newRow("plain") << true << false << kPlain;
        QTest::newRow("pro") << false << true << kPro;
        // With both installed the plain edition wins; the pro edition is launched only when it is
        // alone.
        QTest::newRow("both") << true << true << kPlain;
    }

    void editionsDecideWhatOpens()
    {
        QFETCH(bool, plain);
        QFETCH(bool, pro);
        QFETCH(QString, launched);
        installEditions(plain, pro);
        VQServiceTest::RecordingAnalytics analytics;

        auto* view = place(static_cast<VideoPromoteView*>(
            VideoPromoteView::makeForPreview(QUrl::fromLocalFile(m_media))));
        QVERIFY(view);
        int closed = 0;
        view->closeHandler = [&closed] { ++closed; };
        // The label already depends on the editions before any click: "Install" when there is only
        // the store to go to, "Open" when a player was found.
        QCOMPARE(view->btnOpen()->text(),
                 launched.isEmpty() ? localized("Promote.Button.Install")
                                    : localized("Promote.Button.Open"));
        QTest::mouseClick(view->btnOpen(), Qt::LeftButton);
        // Opening calls closeHandler once and leaves the rest to the owner, so the view must still
        // sit in its host afterwards.
        QCOMPARE(closed, 1);
        QCOMPARE(view->parentWidget(), m_host.get()); // the view stays

        if (launched.isEmpty()) {
            // Comparing the whole list shows that the store page was opened once and that nothing
            // else was opened.
            QCOMPARE(m_catcher->opened, QList<QUrl>{QUrl(links().playerStore)});
            QCOMPARE(eventNames(analytics), QStringList{"VideoPromote_OpenStore"});
            return;
        }
        // The event can be checked right after the click, but the record comes from another
        // process and has to be waited for.
        QCOMPARE(eventNames(analytics), QStringList{"VideoPromote_OpenPlayer"});
        QVERIFY(VQTest::waitUntil([&launched] { return QFile::exists(recordOf(launched)); }));
        // The record holds one argument on each line. A single line equal to the path shows that
        // the blank, the quote and the leading dash reached the player as one unchanged argument.
        QCOMPARE(QString::fromUtf8(VQTest::readFile(recordOf(launched)))
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 QStringList{m_media});
        // Checked only after the expected record has arrived. In the "both" row this is what shows
        // that the pro edition was left alone.
        for (const QString& other : {kPlain, kPro}) {
            if (other != launched)
                QVERIFY(!QFile::exists(recordOf(other)));
        }
        QVERIFY(m_catcher->opened.isEmpty());
        QVERIFY(!alertOn(m_host.get()));
    }

    void withoutAFileThePlayerStarts()
    {
        // Only the pro edition is installed, so this also covers a start without a file for the
        // edition that comes second in choice.
        installEditions(false, true);
        auto* view = place(VideoPromoteView::loadFromXib());
        view->clickOpen();
        QVERIFY(VQTest::waitUntil([] { return QFile::exists(recordOf(kPro)); }));
        // The record exists but is empty: the player was started with no argument at all, not with
        // an empty one or a placeholder.
        QCOMPARE(VQTest::readFile(recordOf(kPro)), QByteArray());
    }

    void aFailedLaunchShowsTheAlert()
    {
        // The plain edition is found, so the banner offers to open it, but its entry is broken and
        // the failure shows only on launching.
        installEditions(true, false, true);
        auto* banner = place(VideoPromoteBanner::makeForMediaFile(QUrl::fromLocalFile(m_media)));
        QVERIFY(banner);
        QTest::mouseClick(banner->btnOpen(), Qt::LeftButton);
        // The banner is gone by the time the launch fails; the alert still comes.
        QVERIFY(VQTest::waitUntil([this] { return alertOn(m_host.get()) != nullptr; }));
        QMessageBox* alert = alertOn(m_host.get());
        QCOMPARE(alert->text(), VQErrorMessage(VQError::openAppError));
        QCOMPARE(alert->buttons().size(), 2);
        // Its first button opens the file with its default application.
        QTest::keyClick(alert, Qt::Key_Return);
        // Return presses the default button without the test having to know its label. The list
        // holds just the media file, so the failed launch did not fall back to the store page by
        // itself.
        QCOMPARE(m_catcher->opened, QList<QUrl>{QUrl::fromLocalFile(m_media)});
    }

    void closingAndOpeningRemoveAsTheyShould()
    {
        installEditions(false, false);
        int viewClosed = 0;
        // A QPointer turns null when its object is deleted, so waiting on it checks real deletion
        // and not just hiding. The wait runs the event loop, which a deferred deletion needs.
        QPointer<VideoPromoteView> view = place(VideoPromoteView::loadFromXib());
        view->closeHandler = [&viewClosed] { ++viewClosed; };
        QTest::mouseClick(view->btnClose(), Qt::LeftButton);
        QCOMPARE(viewClosed, 1);
        QVERIFY(VQTest::waitUntil([&view] { return view.isNull(); }));

        int bannerClosed = 0;
        QPointer<VideoPromoteBanner> banner = place(VideoPromoteBanner::loadFromXib());
        banner->closeHandler = [&bannerClosed] { ++bannerClosed; };
        QTest::mouseClick(banner->btnClose(), Qt::LeftButton);
        QCOMPARE(bannerClosed, 0); // closing the banner calls nobody
        QVERIFY(VQTest::waitUntil([&banner] { return banner.isNull(); }));

        // The pointer is null by now and can be used for a second banner. The counter is still 0,
        // so the 1 checked below comes from the open button alone.
        banner = place(VideoPromoteBanner::loadFromXib());
        banner->closeHandler = [&bannerClosed] { ++bannerClosed; };
        QTest::mouseClick(banner->btnOpen(), Qt::LeftButton);
        QCOMPARE(bannerClosed, 1);
        // The banner has a store link of its own, separate from the playerStore link that the view
        // opens.
        QCOMPARE(m_catcher->opened, QList<QUrl>{QUrl(links().playerBannerStore)});
        QVERIFY(VQTest::waitUntil([&banner] { return banner.isNull(); }));
    }

    void nothingToOfferNoOffer()
    {
        installEditions(false, false);
        VQPromotionLinks without = links();
        // The two ways a link can be unusable: a scheme that is not accepted for the view, and an
        // empty link for the banner. With no player installed either, both factories must return
        // null.
        without.playerStore = QStringLiteral("javascript:alert(1)");
        without.playerBannerStore.clear();
        VQPromotionLinks::setCurrent(without);
        QVERIFY(!VideoPromoteView::makeForPreview(QUrl::fromLocalFile(m_media)));
        QVERIFY(!VideoPromoteBanner::makeForMediaFile(QUrl::fromLocalFile(m_media)));
        installEditions(true, false);
        // An installed player is enough for an offer, even with an unusable store link and no
        // file. This view is never placed in the host, so the unique_ptr has to delete it.
        std::unique_ptr<QWidget> offered(VideoPromoteView::makeForPreview(QUrl()));
        QVERIFY(offered);
        // init() does not set the links, so the tests that follow rely on this line.
        VQPromotionLinks::setCurrent(links());
    }

    void backgroundFollowsTheAppearance()
    {
        installEditions(true, false);
        auto* view = place(VideoPromoteView::loadFromXib());
        auto* banner = new VideoPromoteBanner(m_host.get());
        banner->setGeometry(0, m_host->height() - 72, m_host->width(), 72);
        banner->show();
        // The view fills the host and would share the picture with the banner; lowering it keeps
        // the banner visible on top.
        view->lower();
        savePicture(m_host.get(), QStringLiteral("player-light"));
        savePicture(banner, QStringLiteral("player-banner"));
        QColor corner = cornerOf(view);
        // Nine tenths of 255 is 229.5, which may be stored as 229 or 230, hence the tolerance of
        // one.
        QVERIFY(qAbs(corner.alpha() - 230) <= 1); // nine tenths
        QVERIFY(corner.red() > 240);
        QCOMPARE(cornerOf(banner), QColor(Qt::white));

        QPalette dark = m_lightPalette;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::Base, QColor(45, 45, 48));
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Text, Qt::white);
        QApplication::setPalette(dark);
        QCoreApplication::processEvents(); // widgets take a new palette from a posted event
        corner = cornerOf(view);
        QVERIFY(qAbs(corner.alpha() - 230) <= 1); // nine tenths
        // The view turns nearly black although the dark palette's window colour is 30, so its
        // background is not simply that colour. The banner, in contrast, must match the palette's
        // Base colour exactly.
        QVERIFY(corner.red() < 15);
        QCOMPARE(cornerOf(banner), QColor(45, 45, 48));
        savePicture(m_host.get(), QStringLiteral("player-dark"));
    }
};

VQ_QTEST_MAIN(VideoPromoteTest)
#include "VideoPromoteTest.moc"
