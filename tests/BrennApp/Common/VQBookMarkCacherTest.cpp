#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQAppLog.h"
#include "BrennApp/Common/VQUtil.h"
#include "Shared/VQUserDefaults.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {
QString home()
{
    return QDir::homePath();
}

QString makeFolder(const QString& relative)
{
    const QString path = home() + QLatin1Char('/') + relative;
    QDir().mkpath(path);
    return path;
}

QUrl url(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

QVariantMap storedMap()
{
    return VQUserDefaults(VQUtil::standardDefaults().filePath())
        .value(QStringLiteral("VQBookMarks"))
        .toMap();
}

// Refuses access to chosen paths, as a folder the user may no longer read would be.
class RefusingCacher : public VQBookMarkCacher
{
public:
    QStringList refused;
    QStringList started;

protected:
    bool startAccessingResolved(const QString& path) override
    {
        started.append(path);
        return !refused.contains(path);
    }
};
} // namespace

TEST(VQBookMarkCacher, StoredGrantsAreKeptByPathAndPersisted)
{
    const QString archives = makeFolder(QStringLiteral("Archives"));
    VQBookMarkCacher cacher;
    cacher.store(
        {url(archives + QStringLiteral("/")), QUrl(QStringLiteral("https://example.invalid/x"))});
    EXPECT_EQ(cacher.currentBookMarks().keys(), QStringList{archives});
    EXPECT_EQ(storedMap().value(archives).typeId(), QMetaType::QByteArray);
    EXPECT_EQ(VQBookMarkCacher().currentBookMarks().keys(), QStringList{archives})
        << "read at creation";

    appLogFlush();
    const QString log = QString::fromUtf8(VQTest::readFile(logFileURL().toLocalFile()));
    EXPECT_TRUE(log.contains(QStringLiteral(" INFO VQBookMarkCacher.store:")));
    EXPECT_TRUE(
        log.contains(QStringLiteral(" - VQBookMarkCacher store bookmark success:") + archives));
}

TEST(VQBookMarkCacher, AFolderThatCannotBeBookmarkedIsLoggedAndNotKept)
{
    VQBookMarkCacher cacher;
    cacher.store({url(home() + QStringLiteral("/missing"))});
    EXPECT_TRUE(cacher.currentBookMarks().isEmpty());
    appLogFlush();
    EXPECT_TRUE(QString::fromUtf8(VQTest::readFile(logFileURL().toLocalFile()))
                    .contains(QStringLiteral("VQBookMarkCacher store bookmark failed:") + home() +
                              QStringLiteral("/missing")));
}

TEST(VQBookMarkCacher, AccessMatchesEveryGrantContainedInThePath)
{
    const QString user = makeFolder(QStringLiteral("u"));
    const QString archives = makeFolder(QStringLiteral("u/Archives"));
    const QString other = makeFolder(QStringLiteral("other"));
    RefusingCacher cacher;
    cacher.store({url(archives)});
    EXPECT_TRUE(cacher.startAccessing(url(archives + QStringLiteral("/x.zip"))));
    EXPECT_FALSE(cacher.startAccessing(url(other + QStringLiteral("/x.zip"))));

    cacher.store({url(user)}); // removes the Archives grant it contains
    EXPECT_EQ(cacher.currentBookMarks().keys(), QStringList{user});
    cacher.store({url(archives)});
    cacher.started.clear();
    cacher.refused = {archives};
    // Both grants apply; the outcome is that of the one visited last (map order).
    EXPECT_FALSE(cacher.startAccessing(url(archives + QStringLiteral("/x.zip"))));
    EXPECT_EQ(cacher.started, (QStringList{user, archives}));

    const QString arch = makeFolder(QStringLiteral("u/Arch"));
    VQUtil::set(QVariant(), QStringLiteral("VQBookMarks"));
    RefusingCacher prefix;
    prefix.store({url(arch)});
    EXPECT_FALSE(prefix.startAccessing(url(archives + QStringLiteral("/x.zip"))))
        << "a grant covers whole path components only";
    EXPECT_TRUE(prefix.started.isEmpty());
}

TEST(VQBookMarkCacher, AGrantCoversItsFolderAndWhatLiesBelowByWholeComponents)
{
    struct Case
    {
        const char* path;
        const char* folder;
        bool covered;
    };
    const Case cases[] = {
        {"/home/bob", "/home/bob", true},
        {"/home/bob/x.zip", "/home/bob", true},
        {"/home/bobby", "/home/bob", false},
        {"/home/bobby/x.zip", "/home/bob", false},
        {"/home", "/home/bob", false},
        {"/home/bob", "/", true},
        {"/a b/c", "/a b", true},
        {"/media/u/Disk 2", "/media/u/Disk", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            VQBookMarkCacher::isSameOrBelow(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)),
            c.covered)
            << c.path << " under " << c.folder;

    // Storing a folder replaces a grant below it, never one that only shares its start.
    const QString bob = makeFolder(QStringLiteral("bob"));
    const QString bobby = makeFolder(QStringLiteral("bobby"));
    RefusingCacher cacher;
    cacher.store({url(bobby)});
    cacher.store({url(bob)});
    EXPECT_EQ(cacher.currentBookMarks().keys(), (QStringList{bob, bobby}));
    cacher.started.clear();
    cacher.removeBookMark(bob);
    EXPECT_TRUE(cacher.startAccessing(url(bobby + QStringLiteral("/a.zip"))));
    EXPECT_FALSE(cacher.startAccessing(url(bob + QStringLiteral("/a.zip"))));
    EXPECT_EQ(cacher.started, QStringList{bobby});
}

TEST(VQBookMarkCacher, StoringAFolderAboveRemovesOnlyTheFirstGrantBelowIt)
{
    const QString a = makeFolder(QStringLiteral("p/a"));
    const QString b = makeFolder(QStringLiteral("p/b"));
    VQBookMarkCacher cacher;
    cacher.store({url(a), url(b)});
    cacher.store({url(home() + QStringLiteral("/p"))});
    EXPECT_EQ(cacher.currentBookMarks().keys(), (QStringList{home() + QStringLiteral("/p"), b}));
    EXPECT_EQ(storedMap().keys(), (QStringList{home() + QStringLiteral("/p"), b}));
    cacher.removeBookMark(b);
    EXPECT_EQ(storedMap().keys(), QStringList{home() + QStringLiteral("/p")});
}

TEST(VQBookMarkCacher, LoadKeepsMissingFoldersAndDropsRefusedOnesForTheRunOnly)
{
    const QString kept = makeFolder(QStringLiteral("kept"));
    const QString refused = makeFolder(QStringLiteral("refused"));
    const QString gone = makeFolder(QStringLiteral("gone"));
    {
        VQBookMarkCacher writer;
        writer.store({url(kept), url(refused), url(gone)});
    }
    ASSERT_TRUE(QDir(gone).removeRecursively());
    RefusingCacher cacher;
    cacher.refused = {refused};
    cacher.loadBookMarks();
    EXPECT_EQ(cacher.currentBookMarks().keys(), (QStringList{gone, kept}));
    EXPECT_EQ(storedMap().size(), 3) << "dropped in memory only";
    EXPECT_EQ(RefusingCacher().currentBookMarks().size(), 3) << "back at the next launch";

    appLogFlush();
    const QString log = QString::fromUtf8(VQTest::readFile(logFileURL().toLocalFile()));
    EXPECT_TRUE(log.contains(QStringLiteral(" - Invalid Bookmark:") + refused));
    EXPECT_TRUE(log.contains(QStringLiteral(" - VQBookMarkCacher loadBookMarks count:2")));
}

TEST(VQBookMarkCacher, AStoredMapWithAForeignValueLoadsEmpty)
{
    VQUtil::set(QVariantMap{{QStringLiteral("/a"), QByteArray("/a")},
                            {QStringLiteral("/b"), QStringLiteral("text")}},
                QStringLiteral("VQBookMarks"));
    EXPECT_TRUE(VQBookMarkCacher().currentBookMarks().isEmpty());
    VQUtil::set(QVariantMap{{QStringLiteral("/a"), QByteArray("/a")}},
                QStringLiteral("VQBookMarks"));
    EXPECT_EQ(VQBookMarkCacher().currentBookMarks().size(), 1);
}

TEST(VQBookMarkCacher, VolumesAreGrantsUnderTheMountRoots)
{
    VQUtil::set(
        QVariantMap{{QStringLiteral("/media"), QByteArray("/media")},
                    {QStringLiteral("/media/u/Disk"), QByteArray("/media/u/Disk")},
                    {QStringLiteral("/run/media/u/Stick"), QByteArray("/run/media/u/Stick")},
                    {QStringLiteral("/mediaX"), QByteArray("/mediaX")},
                    {QStringLiteral("/home/u"), QByteArray("/home/u")}},
        QStringLiteral("VQBookMarks"));
    EXPECT_EQ(VQBookMarkCacher().bookMarkedVolumes(),
              (QStringList{"/media", "/media/u/Disk", "/run/media/u/Stick"}));
    EXPECT_EQ(VQBookMarkCacher().bookMarkedVolumes({"/home/", "/run/media/u"}),
              (QStringList{"/home/u", "/run/media/u/Stick"}))
        << "roots of the caller's own";
}

TEST(VQBookMarkCacher, RealAccessNeedsAReadableFolder)
{
    const QString folder = makeFolder(QStringLiteral("real"));
    VQBookMarkCacher cacher;
    cacher.store({url(folder)});
    EXPECT_TRUE(cacher.startAccessing(url(folder + QStringLiteral("/a.zip"))));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_FALSE(cacher.startAccessing(url(folder + QStringLiteral("/a.zip"))))
        << "resolving finds nothing";
}
