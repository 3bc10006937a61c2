/*
 * Tests a settings store kept in a JSON file: which kinds of value it takes, how registered
 * defaults differ from stored values, and how it copes with several writers, a damaged file or a
 * failed write. Most checks write through one VQUserDefaults and read through another on the same
 * path, so that they see the file and not just memory. A helper program run as a child process
 * takes the part of a second application.
 */
#include "SettingsKinds.h"

#include "Shared/VQUserDefaults.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace {
QString storePath(const QString& name = QStringLiteral("settings.json"))
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/StoreTest/") + name;
}

// Compares the type as well as the value, because QVariant treats numbers of different types as
// equal. An integer that came back as a double would pass the second check alone.
void expectSameKinds(const VQUserDefaults& store)
{
    for (const auto& [key, value] : settingsKinds()) {
        const QVariant stored = store.value(key);
        EXPECT_EQ(stored.typeId(), value.typeId()) << qPrintable(key);
        EXPECT_EQ(stored, value) << qPrintable(key);
    }
}
} // namespace

TEST(VQUserDefaults, KindsSurviveANewStoreInstance)
{
    {
        // The inner scope ends the writer before the reader is made, so the values can reach the
        // reader only through the file.
        VQUserDefaults writer(storePath());
        for (const auto& [key, value] : settingsKinds())
            ASSERT_TRUE(writer.setValue(key, value)) << qPrintable(key);
        expectSameKinds(writer);
    }
    VQUserDefaults reader(storePath());
    expectSameKinds(reader);
}

TEST(VQUserDefaults, KindsSurviveASecondProcess)
{
    ASSERT_EQ(VQTest::runTool(QStringLiteral(COMMON_CHILD_TOOL),
                              {QStringLiteral("write-kinds"), storePath()}),
              0);
    expectSameKinds(VQUserDefaults(storePath()));

    // A second file, so that the child checks what this process wrote and not its own output from
    // above. The writer is still alive when the child reads, so setValue must have put the values
    // on disk by the time it returns.
    const QString other = storePath(QStringLiteral("other.json"));
    VQUserDefaults writer(other);
    for (const auto& [key, value] : settingsKinds())
        ASSERT_TRUE(writer.setValue(key, value));
    EXPECT_EQ(
        VQTest::runTool(QStringLiteral(COMMON_CHILD_TOOL), {QStringLiteral("check-kinds"), other}),
        0);
}

TEST(VQUserDefaults, OtherKindsAreRefusedAndInputFormsAreNormalised)
{
    VQUserDefaults store(storePath());
    // A URL is not among the accepted kinds, and NaN has no form in JSON. A refused value returns
    // false, and its key stays absent.
    EXPECT_FALSE(store.setValue(QStringLiteral("url"), QUrl(QStringLiteral("file:///x"))));
    EXPECT_FALSE(store.setValue(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(store.contains(QStringLiteral("url")));

    // Accepted input is brought to one form per kind: an int is held as a 64-bit integer and a
    // QStringList as a QVariantList. A caller that checks typeId must expect the stored form,
    // while stringList turns the list back.
    ASSERT_TRUE(store.setValue(QStringLiteral("int"), 5));
    EXPECT_EQ(store.value(QStringLiteral("int")).typeId(), QMetaType::LongLong);
    ASSERT_TRUE(store.setValue(QStringLiteral("texts"), QStringList{QStringLiteral("a")}));
    EXPECT_EQ(store.value(QStringLiteral("texts")).typeId(), QMetaType::QVariantList);
    EXPECT_EQ(store.stringList(QStringLiteral("texts")), QStringList{QStringLiteral("a")});
}

TEST(VQUserDefaults, AbsentDiffersFromEmpty)
{
    VQUserDefaults store(storePath());
    // nullopt means there is no list, whereas a stored empty list gives an optional holding an
    // empty list. Callers must test has_value before isEmpty.
    EXPECT_FALSE(store.stringList(QStringLiteral("list")).has_value());
    ASSERT_TRUE(store.setValue(QStringLiteral("list"), QStringList()));
    ASSERT_TRUE(store.setValue(QStringLiteral("text"), QString("")));
    VQUserDefaults reread(storePath());
    ASSERT_TRUE(reread.stringList(QStringLiteral("list")).has_value());
    EXPECT_TRUE(reread.stringList(QStringLiteral("list"))->isEmpty());
    EXPECT_TRUE(reread.contains(QStringLiteral("text")));
    ASSERT_TRUE(reread.remove(QStringLiteral("list")));
    EXPECT_FALSE(VQUserDefaults(storePath()).contains(QStringLiteral("list")));
    // The key exists but holds a text, and that is reported like a missing list.
    EXPECT_FALSE(reread.stringList(QStringLiteral("text")).has_value());
}

TEST(VQUserDefaults, RegisteredValuesStandInUntilAValueIsWrittenAndAreNeverStored)
{
    VQUserDefaults store(storePath());
    store.registerDefaults({{QStringLiteral("flag"), false}, {QStringLiteral("count"), 4}});
    EXPECT_EQ(store.value(QStringLiteral("flag")), QVariant(false));
    EXPECT_EQ(store.value(QStringLiteral("count")), QVariant(qint64(4)));
    // value falls back to the registered defaults, but storedValue looks only at what was written.
    EXPECT_FALSE(store.storedValue(QStringLiteral("flag")).isValid());

    ASSERT_TRUE(store.setValue(QStringLiteral("flag"), true));
    EXPECT_EQ(store.value(QStringLiteral("flag")), QVariant(true));
    // Removing the written true uncovers the registered false again; the registration outlives the
    // write.
    ASSERT_TRUE(store.remove(QStringLiteral("flag")));
    EXPECT_EQ(store.value(QStringLiteral("flag")), QVariant(false));

    // Writing another key makes the store save its file, which would bring "count" along if
    // registered values were saved with the rest.
    ASSERT_TRUE(store.setValue(QStringLiteral("other"), 1));
    VQUserDefaults nextRun(storePath());
    EXPECT_FALSE(nextRun.contains(QStringLiteral("count")));
    EXPECT_FALSE(QString::fromUtf8(VQTest::readFile(storePath())).contains(QLatin1String("count")));
}

TEST(VQUserDefaults, ThreadsAndProcessesWritingAtOnceKeepEachOthersKeys)
{
    const QString path = storePath();
    VQUserDefaults store(path);
    QProcess child;
    // The child writes 60 keys to the same file while three threads here write 40 each. If any
    // writer saved its own view without merging the others' changes, some of the 180 keys would be
    // lost.
    child.start(
        QStringLiteral(COMMON_CHILD_TOOL),
        {QStringLiteral("write-many"), path, QStringLiteral("child"), QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted());

    QList<QThread*> threads;
    for (int t = 0; t < 3; ++t) {
        // The loop variable is copied because it changes while the thread runs; the store is
        // deliberately shared by reference.
        threads.append(QThread::create([&store, t] {
            for (int i = 0; i < 40; ++i)
                store.setValue(QStringLiteral("thread%1_%2").arg(t).arg(i), qint64(i));
        }));
        threads.last()->start();
    }
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0);

    VQUserDefaults reread(path);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(reread.value(QStringLiteral("child%1").arg(i)), QVariant(qint64(i))) << i;
    for (int t = 0; t < 3; ++t) {
        for (int i = 0; i < 40; ++i)
            EXPECT_TRUE(reread.contains(QStringLiteral("thread%1_%2").arg(t).arg(i)));
    }
    // The first store sees what the other process wrote without being made anew.
    EXPECT_EQ(store.value(QStringLiteral("child59")), QVariant(qint64(59)));
}

TEST(VQUserDefaults, AnUnreadableFileIsKeptAsideNotOverwritten)
{
    const QString path = storePath();
    ASSERT_TRUE(VQTest::writeFile(path, "{ this is not json"));
    VQUserDefaults store(path);
    EXPECT_FALSE(store.contains(QStringLiteral("anything")));
    // The first write has to succeed despite the damaged file, and the old bytes must then be
    // found under the .corrupt name.
    ASSERT_TRUE(store.setValue(QStringLiteral("key"), true));
    EXPECT_EQ(VQTest::readFile(path + QStringLiteral(".corrupt")),
              QByteArray("{ this is not json"));
    EXPECT_EQ(VQUserDefaults(path).value(QStringLiteral("key")), QVariant(true));
}

TEST(VQUserDefaults, AFailedWriteKeepsTheChangeAndTriesAgain)
{
    // A regular file where the store's folder should be.
    const QString blocker =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/Blocked");
    ASSERT_TRUE(VQTest::writeFile(blocker, "file"));
    const QString path = blocker + QStringLiteral("/settings.json");
    VQUserDefaults store(path);
    // The result is false because the folder cannot be created, but the value stays readable in
    // this instance. synchronize repeats the attempt: it fails while the blocking file is there
    // and writes the pending value once that is gone.
    EXPECT_FALSE(store.setValue(QStringLiteral("key"), qint64(1)));
    EXPECT_EQ(store.value(QStringLiteral("key")), QVariant(qint64(1)));
    EXPECT_FALSE(store.synchronize());

    ASSERT_TRUE(QFile::remove(blocker));
    EXPECT_TRUE(store.synchronize());
    EXPECT_EQ(VQUserDefaults(path).value(QStringLiteral("key")), QVariant(qint64(1)));
}

TEST(VQUserDefaults, TheSharedSuiteLivesInTheGroupFolder)
{
    VQUserDefaults* suite = VQUserDefaults::sharedSuite();
    ASSERT_NE(suite, nullptr);
    // Repeated calls give the same instance, so its users share one state. Its file must also
    // differ from that of the standard defaults, or the two sets of keys would mix.
    EXPECT_EQ(suite, VQUserDefaults::sharedSuite());
    EXPECT_TRUE(suite->filePath().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/org.brennapp.group/")));
    EXPECT_NE(suite->filePath(), VQUserDefaults::standardUserDefaults().filePath());
}
