/*
 * Follows folder grants through the cacher: stored by path, written to the settings, read back by
 * a new cacher and matched against the paths that are to be opened. The settings and the folders
 * under the home folder outlive a single cacher, so a second cacher stands for the next launch.
 * For the same reason a test that expects an exact set of grants needs settings without older
 * ones, and some tests clear the stored map first. Log texts are looked up with contains, after a
 * flush, because the file may hold other lines too.
 */
#include "BrennApp/Common/VQBookMarkCacher.h"
#include "BrennApp/Common/VQAppLog.h"
#include "BrennApp/Common/VQUtil.h"
#include "Shared/VQUserDefaults.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <ostream>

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

// Reads through a store object of its own on the same file, so it shows what was saved and not
// what a cacher holds in memory.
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
    QList<Access> asked;

protected:
    // Records the path and the purpose before deciding, so refused attempts are in the lists too
    // and their order can be checked. This replaces the real check: a path not in refused is
    // granted even if it does not exist.
    bool startAccessingResolved(const QString& path, Access access) override
    {
        started.append(path);
        asked.append(access);
        return !refused.contains(path);
    }
};
} // namespace

TEST(VQBookMarkCacher, StoredGrantsAreKeptByPathAndPersisted)
{
    const QString archives = makeFolder(QStringLiteral("Archives"));
    VQBookMarkCacher cacher;
    // The slash at the end is dropped from the key, and the address that is not a local file is
    // passed over without harm to the first grant.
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
    // The folder was never made, so there is nothing to grant.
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
    // A grant below an existing one is added beside it; the removal above works only from a new
    // upper folder downwards.
    cacher.store({url(archives)});
    // Drops the paths recorded by the calls above, so that the list compared below holds one
    // call's attempts.
    cacher.started.clear();
    cacher.refused = {archives};
    // Both grants apply; the outcome is that of the one visited last (map order).
    EXPECT_FALSE(cacher.startAccessing(url(archives + QStringLiteral("/x.zip"))));
    // The map is sorted by path, so "u" is visited before "u/Archives", and the refusal of the
    // second is the result.
    EXPECT_EQ(cacher.started, (QStringList{user, archives}));

    const QString arch = makeFolder(QStringLiteral("u/Arch"));
    // Clears the saved grants, so the next cacher starts with none.
    VQUtil::set(QVariant(), QStringLiteral("VQBookMarks"));
    RefusingCacher prefix;
    prefix.store({url(archives), url(arch)});
    prefix.started.clear();
    // The path becomes "u/Archives2/x.zip", whose text begins with both "u/Arch" and "u/Archives"
    // although neither folder contains it.
    EXPECT_FALSE(prefix.startAccessing(url(arch + QStringLiteral("ives2/x.zip"))))
        << "a name that merely begins alike";
    // No grant matched, so access was not even attempted.
    EXPECT_TRUE(prefix.started.isEmpty());
    EXPECT_EQ(prefix.currentBookMarks().keys(), (QStringList{arch, archives}))
        << "granting u/Arch keeps the grant of u/Archives";
}

struct CoverCase
{
    const char* grant;
    const char* path;
    bool covered;
};

inline void PrintTo(const CoverCase& c, std::ostream* os)
{
    *os << c.grant << " for " << c.path;
}

class GrantCovers : public testing::TestWithParam<CoverCase>
{ };

// The grant must be the path itself or a folder above it, compared by whole names.
TEST_P(GrantCovers, ByWholePathComponents)
{
    const CoverCase& c = GetParam();
    EXPECT_EQ(VQBookMarkCacher::covers(QString::fromUtf8(c.grant), QString::fromUtf8(c.path)),
              c.covered);
}

// "/home/bob" covers itself and everything below, but not "/home/bobby", where only the text
// begins alike, nor its own parents. A slash at the end of the grant changes nothing, "/" covers
// an absolute path, and an empty grant covers nothing.
INSTANTIATE_TEST_SUITE_P(Table, GrantCovers,
                         testing::Values(CoverCase{"/home/bob", "/home/bob", true},
                                         CoverCase{"/home/bob", "/home/bob/x.zip", true},
                                         CoverCase{"/home/bob", "/home/bob/a/b/c", true},
                                         CoverCase{"/home/bob/", "/home/bob/x.zip", true},
                                         CoverCase{"/home/bob", "/home/bobby", false},
                                         CoverCase{"/home/bob", "/home/bobby/x.zip", false},
                                         CoverCase{"/home/bob", "/x/home/bob/y", false},
                                         CoverCase{"/home/bob", "/home", false},
                                         CoverCase{"/home/bob", "/", false},
                                         CoverCase{"/", "/home/bob", true},
                                         CoverCase{"", "/home/bob", false}));

TEST(VQBookMarkCacher, AFolderTheProgramMayUseIsAccessibleWithoutAGrant)
{
    const QString free = makeFolder(QStringLiteral("free"));
    const QString granted = makeFolder(QStringLiteral("granted"));
    ASSERT_TRUE(VQTest::writeFile(home() + QStringLiteral("/a-file"), "x"));
    VQUtil::set(QVariant(), QStringLiteral("VQBookMarks"));
    VQBookMarkCacher cacher;
    cacher.store({url(granted)});
    using A = VQBookMarkCacher::Access;
    EXPECT_TRUE(cacher.isAccessible(url(free), A::write)) << "no grant needed";
    EXPECT_FALSE(cacher.startAccessing(url(free))) << "but none is there";
    // "sub" does not exist; the path is tidied to the granted folder before the check.
    EXPECT_TRUE(cacher.isAccessible(url(granted + QStringLiteral("/sub/..")), A::write));
    EXPECT_FALSE(cacher.isAccessible(url(home() + QStringLiteral("/a-file/out")), A::write))
        << "under a regular file";
    EXPECT_FALSE(cacher.isAccessible(url(home() + QStringLiteral("/missing")), A::read));

    // The caller's purpose reaches the check, for the grant and for the place itself.
    RefusingCacher refusing;
    // This cacher has read the grant for "granted" from the settings, where the first one saved
    // it; "free" has no grant.
    refusing.refused = {free};
    EXPECT_FALSE(refusing.isAccessible(url(free), A::write));
    EXPECT_TRUE(refusing.isAccessible(url(granted), A::write));
    // "free" is tried once, as the place itself, since no grant covers it. "granted" is tried
    // twice, first for its grant and then as the place itself.
    EXPECT_EQ(refusing.started, (QStringList{free, granted, granted}));
    EXPECT_EQ(refusing.asked, (QList<A>{A::write, A::write, A::write}));
}

// One call to store drops at most one grant below the new folder for that folder. With "p/a" and
// "p/b" kept, storing "p" removes "p/a", the first in path order, and leaves "p/b".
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
    // Removing a grant reaches the settings at once, not just the map in memory.
    EXPECT_EQ(storedMap().keys(), QStringList{home() + QStringLiteral("/p")});
}

TEST(VQBookMarkCacher, LoadKeepsMissingFoldersAndDropsRefusedOnesForTheRunOnly)
{
    const QString kept = makeFolder(QStringLiteral("kept"));
    const QString refused = makeFolder(QStringLiteral("refused"));
    const QString gone = makeFolder(QStringLiteral("gone"));
    {
        // The writer is gone before the next cacher is made, so the grants can reach that one only
        // through the settings.
        VQBookMarkCacher writer;
        writer.store({url(kept), url(refused), url(gone)});
    }
    // Removed after its grant was stored, since a missing folder could not have been granted.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    RefusingCacher cacher;
    cacher.refused = {refused};
    cacher.loadBookMarks();
    // The missing folder stays, because this cacher refuses only the paths it is told to;
    // "refused" is dropped.
    EXPECT_EQ(cacher.currentBookMarks().keys(), (QStringList{gone, kept}));
    EXPECT_EQ(storedMap().size(), 3) << "dropped in memory only";
    EXPECT_EQ(RefusingCacher().currentBookMarks().size(), 3) << "back at the next launch";

    appLogFlush();
    const QString log = QString::fromUtf8(VQTest::readFile(logFileURL().toLocalFile()));
    EXPECT_TRUE(log.contains(QStringLiteral(" - Invalid Bookmark:") + refused));
    // The count is taken after the drop: three grants were read and two remain.
    EXPECT_TRUE(log.contains(QStringLiteral(" - VQBookMarkCacher loadBookMarks count:2")));
}

TEST(VQBookMarkCacher, AStoredMapWithAForeignValueLoadsEmpty)
{
    // One value that is text instead of bytes makes the whole map load empty, not just its own
    // entry. The second map, with the good entry alone, shows that this entry is not the cause.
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
    // Written straight to the settings, so none of these folders has to exist. By default a mount
    // root itself counts, as "/media" does, while "/mediaX" does not, because roots are matched by
    // whole names.
    VQUtil::set(
        QVariantMap{{QStringLiteral("/media"), QByteArray("/media")},
                    {QStringLiteral("/media/u/Disk"), QByteArray("/media/u/Disk")},
                    {QStringLiteral("/run/media/u/Stick"), QByteArray("/run/media/u/Stick")},
                    {QStringLiteral("/mediaX"), QByteArray("/mediaX")},
                    {QStringLiteral("/home/u"), QByteArray("/home/u")}},
        QStringLiteral("VQBookMarks"));
    EXPECT_EQ(VQBookMarkCacher().bookMarkedVolumes(),
              (QStringList{"/media", "/media/u/Disk", "/run/media/u/Stick"}));
    // The caller's roots replace the default ones: "/media" and "/media/u/Disk" are no longer
    // listed. The slash at the end of "/home/" makes no difference.
    EXPECT_EQ(VQBookMarkCacher().bookMarkedVolumes({"/home/", "/run/media/u"}),
              (QStringList{"/home/u", "/run/media/u/Stick"}))
        << "roots of the caller's own";
}

// Uses the plain cacher, so the real check on the file system decides. "a.zip" is never made: the
// granted folder is what has to be there.
TEST(VQBookMarkCacher, RealAccessNeedsAReadableFolder)
{
    const QString folder = makeFolder(QStringLiteral("real"));
    VQBookMarkCacher cacher;
    cacher.store({url(folder)});
    EXPECT_TRUE(cacher.startAccessing(url(folder + QStringLiteral("/a.zip"))));
    // The grant stays in the cacher's map when its folder goes, so the refusal below comes from
    // the check at the time of access.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_FALSE(cacher.startAccessing(url(folder + QStringLiteral("/a.zip"))))
        << "resolving finds nothing";
}
