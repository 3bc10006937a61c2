// The time zone every program names at start: the zone of the system's zone file, so
// that local times stay what they were with TZ unset.
#include "VQArchiveKit/VQArchiveKit.h"

#include "support/VQTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(TimeZone, NamedAfterTheZoneFile)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // A zone database of our own, so that the cases need no installed zones.
    ASSERT_TRUE(VQTest::writeFile(root + QStringLiteral("/share/zoneinfo/Test/Zone"), "TZif"));
    ASSERT_TRUE(VQTest::writeFile(root + QStringLiteral("/elsewhere/zone"), "TZif"));
    ASSERT_TRUE(VQTest::writeFile(root + QStringLiteral("/etc/copied"), "TZif"));
    const struct
    {
        const char* file;
        const char* target; // a link's target; none for a plain file or nothing
        QByteArray expected;
    } cases[] = {
        {"etc/absolute", "/share/zoneinfo/Test/Zone", "Test/Zone"},
        {"etc/relative", "../share/zoneinfo/Test/Zone", "Test/Zone"},
        {"etc/outsideTheDatabase", "../elsewhere/zone", ":"},
        {"etc/dangling", "../share/zoneinfo/Gone/Zone", ":"},
        {"etc/copied", nullptr, ":"},
        {"etc/missing", nullptr, ":"},
    };
    for (const auto& c : cases) {
        const QString file = root + QLatin1Char('/') + QLatin1String(c.file);
        if (c.target) {
            QByteArray target = c.target;
            if (target.startsWith('/'))
                target.prepend(QFile::encodeName(root));
            ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(file).constData()), 0);
        }
        const QByteArray expected = c.expected == ":" ? ':' + QFile::encodeName(file) : c.expected;
        EXPECT_EQ(VQArchiveKit::systemTimeZone(file), expected) << c.file;
    }
}

TEST(TimeZone, SetOnlyWhenUnset)
{
    // The test program named it at start, as every program does.
    EXPECT_FALSE(qgetenv("TZ").isEmpty());
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo");
    VQArchiveKit::ensureLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("Asia/Tokyo"));
    qunsetenv("TZ");
    VQArchiveKit::ensureLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), VQArchiveKit::systemTimeZone());
    qputenv("TZ", before);
}

} // namespace
