// More Tools: the rotation through the remote pages and its stored position, the
// appearance suffix, the build's page when the list is absent or empty, entries that are
// no web address, absurd settings, and the toolbar button that follows the pages.
#include "PromotionsTestSupport.h"

#include "BrennApp/Common/VQNotificationCenter.h"
#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Kit/MoreToolsButton.h"
#include "BrennApp/MainPage/MainWindowController.h"
#include "BrennApp/MainPage/VQViewController.h"
#include "BrennApp/Promotions/MoreToolsViewController.h"
#include "BrennApp/Promotions/VQPromotionHooks.h"
#include "Shared/VQUserDefaults.h"

#include "../Shell/Service/ServiceTestSupport.h"
#include "support/VQTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QPalette>
#include <QToolBar>
#include <QtTest/QTest>

using namespace VQPromotionsTest;

namespace {

const QString kList = QString::fromLatin1(VQSettingsKeys::web_ad_list);
const QString kIndex = QString::fromLatin1(MoreToolsViewController::_kLastDisplayIndex);

// nullopt writes an invalid QVariant, which stands for an absent list, while an empty QStringList
// is stored as a list without entries. The cases need both forms.
void setPages(const std::optional<QStringList>& pages)
{
    VQUtil::set(pages ? QVariant(*pages) : QVariant(), kList);
}

// Returns the raw QVariant. Where nothing is stored, toLongLong() on it gives 0, the same as a
// stored first position.
QVariant storedIndex()
{
    return VQUtil::standardDefaults().value(kIndex);
}

QStringList texts(const QList<QUrl>& urls)
{
    QStringList list;
    for (const QUrl& url : urls)
        list.append(url.toString());
    return list;
}

const QStringList kThree{QStringLiteral("https://tools.example/1"),
                         QStringLiteral("https://tools.example/2"),
                         QStringLiteral("https://tools.example/3")};

} // namespace

// The position and the list live in the settings and the links in a static, not in an object under
// test. The cases therefore arrange that shared state, press through loadWebPage() and compare the
// addresses caught with the position left behind.
class MoreToolsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<VQServiceTest::UrlCatcher> m_catcher;
    QPalette m_lightPalette;

private slots:
    void initTestCase()
    {
        VQPromotionLinks::setCurrent(links());
        // Kept before any case changes it, as the expected "isDark=0" endings depend on this
        // palette.
        m_lightPalette = QApplication::palette();
    }

    // Gives a case an empty catcher, no remote list, no stored position and the light palette. The
    // promotion links are not reset here, so a case that replaces them has to put them back
    // itself.
    void init()
    {
        m_catcher = std::make_unique<VQServiceTest::UrlCatcher>(caughtSchemes());
        setPages(std::nullopt);
        VQUtil::set(QVariant(), kIndex);
        QApplication::setPalette(m_lightPalette);
    }

    // The assignment in init() builds the new catcher before it destroys the old one. Dropping the
    // old one here keeps its teardown from running after the setup of its successor.
    void cleanup() { m_catcher.reset(); }

    // The stored number is the page to open next, not the one just opened. Four presses on three
    // pages leave 1, 2, 0 and 1, the third press wrapping to the start.
    void turnsThroughThePagesInOrder()
    {
        setPages(kThree);
        QList<qint64> stored;
        for (int press = 0; press < 4; ++press) {
            QVERIFY(MoreToolsViewController::loadWebPage());
            stored.append(storedIndex().toLongLong());
        }
        QCOMPARE(
            texts(m_catcher->opened),
            (QStringList{"https://tools.example/1?isDark=0", "https://tools.example/2?isDark=0",
                         "https://tools.example/3?isDark=0", "https://tools.example/1?isDark=0"}));
        QCOMPARE(stored, (QList<qint64>{1, 2, 0, 1}));
    }

    // A position that does not fit the list counts as 0: with 7 of 3 the first page opens and 1 is
    // stored. The text "2" is not read as a number, or the third page would open. Position 2 of 3
    // is valid and wraps to 0, and with a single page the next position is 0 again.
    void storedPositionOutsideTheList_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<qint64>("next");

        QTest::newRow("7 of 3") << QVariant(qint64(7)) << kThree << kThree.at(0) << qint64(1);
        QTest::newRow("-1") << QVariant(qint64(-1)) << kThree << kThree.at(0) << qint64(1);
        QTest::newRow("2^40") << QVariant(qint64(1) << 40) << kThree << kThree.at(0) << qint64(1);
        QTest::newRow("a text") << QVariant(QStringLiteral("2")) << kThree << kThree.at(0)
                                << qint64(1);
        QTest::newRow("last of 3") << QVariant(qint64(2)) << kThree << kThree.at(2) << qint64(0);
        QTest::newRow("one page") << QVariant(qint64(5)) << kThree.mid(0, 1) << kThree.at(0)
                                  << qint64(0);
    }

    void storedPositionOutsideTheList()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, pages);
        QFETCH(QString, opened);
        QFETCH(qint64, next);

        setPages(pages);
        VQUtil::set(stored, kIndex);
        QVERIFY(MoreToolsViewController::loadWebPage());
        QCOMPARE(texts(m_catcher->opened), QStringList{opened + QStringLiteral("?isDark=0")});
        QCOMPARE(storedIndex().toLongLong(), next);
    }

    void appearanceSuffix()
    {
        // One page, so that both presses open the same address and the results differ in the
        // suffix alone.
        setPages(QStringList{QStringLiteral("https://tools.example/page?lang=en")});
        QPalette dark = m_lightPalette;
        // Changing the Window colour must be enough for the page to be asked for in its dark form.
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        QApplication::setPalette(dark);
        MoreToolsViewController::loadWebPage();
        // The appearance is read at each press, so the second address ends in 0 as soon as the
        // light palette is back.
        QApplication::setPalette(m_lightPalette);
        MoreToolsViewController::loadWebPage();
        // Appended as it is, even after a query of the page's own.
        QCOMPARE(texts(m_catcher->opened),
                 (QStringList{"https://tools.example/page?lang=en?isDark=1",
                              "https://tools.example/page?lang=en?isDark=0"}));
    }

    void theBuildsPageStandsInForAMissingList_data()
    {
        QTest::addColumn<std::optional<QStringList>>("pages");
        QTest::newRow("absent") << std::optional<QStringList>();
        QTest::newRow("empty") << std::optional<QStringList>(QStringList());
    }

    // An absent list and an empty one must act alike: the page from the links opens at both
    // presses and the rotation does not advance.
    void theBuildsPageStandsInForAMissingList()
    {
        QFETCH(std::optional<QStringList>, pages);
        setPages(pages);
        QVERIFY(MoreToolsViewController::isAvailable());
        MoreToolsViewController::loadWebPage();
        MoreToolsViewController::loadWebPage();
        QCOMPARE(texts(m_catcher->opened),
                 (QStringList{"https://tools.example/more?isDark=0",
                              "https://tools.example/more?isDark=0"}));
        QCOMPARE(storedIndex().toLongLong(), 0);
    }

    // With the page of the links cleared as well, neither form of missing list leaves anything to
    // open. isAvailable() and loadWebPage() have to agree on that.
    void nothingToOpenWithoutAnyPage()
    {
        VQPromotionLinks without = links();
        without.moreToolsPage.clear();
        VQPromotionLinks::setCurrent(without);
        for (const auto& pages : {std::optional<QStringList>(), std::optional(QStringList())}) {
            setPages(pages);
            QVERIFY(!MoreToolsViewController::isAvailable());
            QVERIFY(!MoreToolsViewController::loadWebPage());
        }
        // Put back for the cases that follow, ahead of the last check, since a failing QVERIFY
        // returns at once.
        VQPromotionLinks::setCurrent(links());
        QVERIFY(m_catcher->opened.isEmpty());
    }

    void onlyWebAddressesAreOpened()
    {
        setPages(QStringList{
            QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
            QStringLiteral("data:text/html,<b>x</b>"), QStringLiteral("brennveloq://rightMenu"),
            QStringLiteral("https://user:pw@tools.example/"), QStringLiteral("tools.example/x"),
            QStringLiteral("https://tools.example/ok")});
        // One press passes over six entries: other schemes, an address with user and password, and
        // one without a scheme. The seventh, at index 6, opens, and the next position wraps from 7
        // to 0.
        QVERIFY(MoreToolsViewController::loadWebPage());
        QCOMPARE(texts(m_catcher->opened), QStringList{"https://tools.example/ok?isDark=0"});
        QCOMPARE(storedIndex().toLongLong(), 0);

        // A list of nothing but such entries opens nothing and still moves on.
        setPages(QStringList{QStringLiteral("file:///etc/passwd"),
                             QStringLiteral("javascript:alert(1)")});
        // Starts at 1 so that the move is visible: with two entries the position must go on to 0
        // although nothing was opened.
        VQUtil::set(qint64(1), kIndex);
        QVERIFY(!MoreToolsViewController::loadWebPage());
        // The one address is still that of the first half; the second press added none.
        QCOMPARE(m_catcher->opened.size(), 1);
        QCOMPARE(storedIndex().toLongLong(), 0);
    }

    void aHugeListTurnsAsWell()
    {
        QStringList pages;
        for (int i = 0; i < 10000; ++i)
            pages.append(QStringLiteral("https://tools.example/%1").arg(i));
        setPages(pages);
        // The last valid index of 10000 pages, so the first press opens page 9999 and the second
        // wraps to page 0.
        VQUtil::set(qint64(9999), kIndex);
        MoreToolsViewController::loadWebPage();
        MoreToolsViewController::loadWebPage();
        QCOMPARE(texts(m_catcher->opened),
                 (QStringList{"https://tools.example/9999?isDark=0",
                              "https://tools.example/0?isDark=0"}));
    }

    void toolbarButtonFollowsThePages()
    {
        VQPromotionLinks without = links();
        without.moreToolsPage.clear();
        // Set before the window is made, so that it starts with no page from either source and the
        // button has a reason to be hidden.
        VQPromotionLinks::setCurrent(without);
        MainWindowController window;
        VQPromotionHooks::installInMainWindow(&window);
        window.show();
        // A child of a window that is not shown is never visible, so without this wait the next
        // check would pass for the wrong reason.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.moreToolsButton()->isVisible());

        // The remote configuration brings pages: the main window stores them, then the
        // button appears.
        VQNotificationCenter::defaultCenter().post(
            QString::fromLatin1(VQViewController::serverConfigLoadedNotification),
            QVariantMap{{QStringLiteral("web_ad_list"), kThree}});
        QVERIFY(VQTest::waitUntil([&window] { return window.moreToolsButton()->isVisible(); }));
        // init() cleared the position, so the click opens the first of the three pages just
        // delivered.
        QTest::mouseClick(window.moreToolsButton(), Qt::LeftButton);
        QCOMPARE(texts(m_catcher->opened), QStringList{"https://tools.example/1?isDark=0"});
        VQPromotionLinks::setCurrent(links());
    }
};

VQ_QTEST_MAIN(MoreToolsTest)
#include "MoreToolsTest.moc"
