// A pass runs in a helper process: each way a hostile archive can make it misbehave
// (spin, grow, crash, garbage on the socket, an early close) ends only that pass, with a
// clear result, no staging folder left, and the next pass of the process unharmed. The
// helper of the tests misbehaves on request at a chosen entry.
#include "VQEngineTestDelegate.h"
#include "VQTestArchives.h"

#include "VQArchiveKit/engine/VQEngineError.h"
#include "VQArchiveKit/engine/VQEngineHelperRun.h"
#include "VQArchiveKit/engine/VQEngineHelperSpare.h"
#include "VQArchiveKit/engine/VQEngineUnpacker.h"
#include "support/VQTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

using namespace std::chrono;
using VQTestArchives::ZipEntry;
using E = VQEngineError;

namespace {

// A stop request made a while after the pass began, as a user's click would be.
class StoppingDelegate : public VQEngineTestDelegate
{
public:
    std::optional<steady_clock::time_point> stopAt;
    bool engineShouldStopExtraction(VQEngineUnpacker* engine) override
    {
        return (stopAt && steady_clock::now() >= *stopAt) ||
            VQEngineTestDelegate::engineShouldStopExtraction(engine);
    }
};

struct Misbehaviour
{
    const char* name;
    const char* hook;
    int stopAfterMs; // -1: never stopped
    int watchdogMs;
    quint64 memory;
    qint32 result;
};

void PrintTo(const Misbehaviour& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int kLong = 60000; // no test waits this long: reaching it is the fault
constexpr quint64 kMiB = 1ULL << 20;

class EngineRuns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        archive = dir.filePath(QStringLiteral("three.zip"));
        ASSERT_TRUE(VQTestArchives::writeZip(
            archive,
            {ZipEntry{"a.txt", "alpha"}, ZipEntry{"b.txt", "beta"}, ZipEntry{"c.txt", "gamma"}}));
        qputenv("BRENN_ENGINE_PROGRAM", BRENN_ENGINE_HOOKED);
    }
    void TearDown() override
    {
        qunsetenv("BRENN_ENGINE_TEST_HOOK");
        qunsetenv("BRENN_ENGINE_PROGRAM");
        VQEngineHelperRun::setLimits({});
    }

    qint32 extract(const QString& into, StoppingDelegate& delegate)
    {
        auto engine = VQEngineUnpacker::unpackerForPath(archive);
        engine->setDelegate(&delegate);
        engine->setDestination(into);
        // Several top-level items: the pass writes into a hidden staging folder first.
        engine->setRemovesEnclosingFolderForSoloItems(true);
        return engine->extract();
    }

    QTemporaryDir dir;
    QString archive;
};

class EngineIsolation : public EngineRuns, public ::testing::WithParamInterface<Misbehaviour>
{ };

TEST_P(EngineIsolation, EndsOnlyItsPass)
{
    const Misbehaviour& c = GetParam();
#ifdef BRENN_SANITIZE
    if (c.memory > 0)
        GTEST_SKIP() << "sanitizer builds run the helper without a memory limit";
#endif
    VQEngineHelperRun::Limits limits;
    limits.watchdog = milliseconds(c.watchdogMs);
    limits.memory = c.memory;
    VQEngineHelperRun::setLimits(limits);
    qputenv("BRENN_ENGINE_TEST_HOOK", c.hook);

    const QString first = dir.filePath(QStringLiteral("first"));
    QDir().mkpath(first);
    StoppingDelegate delegate;
    const auto began = steady_clock::now();
    if (c.stopAfterMs >= 0)
        delegate.stopAt = began + milliseconds(c.stopAfterMs);
    EXPECT_EQ(extract(first, delegate), c.result);
    EXPECT_LT(steady_clock::now() - began, milliseconds(kLong / 2)) << "the pass hung";
    EXPECT_EQ(QDir(first).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{})
        << "the staging folder stays behind";

    // The same process goes on: the next pass, with a helper that behaves, succeeds.
    qunsetenv("BRENN_ENGINE_TEST_HOOK");
    const QString second = dir.filePath(QStringLiteral("second"));
    QDir().mkpath(second);
    StoppingDelegate calm;
    EXPECT_EQ(extract(second, calm), E::None);
    EXPECT_EQ(
        VQTest::listTree(second + QStringLiteral("/three")),
        (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineIsolation,
    ::testing::Values(Misbehaviour{"stopDuringSpin", "spin:1", 200, kLong, 0, E::Stopped},
                      Misbehaviour{"watchdogEndsSpin", "spin:1", -1, 300, 0, E::Unreadable},
                      Misbehaviour{"growthMeetsTheLimit", "grow:1", -1, kLong, 768 * kMiB,
                                   E::OutOfMemory},
                      Misbehaviour{"crash", "crash:1", -1, kLong, 0, E::Unreadable},
                      Misbehaviour{"garbageOnTheSocket", "garbage:1", -1, kLong, 0, E::Unreadable},
                      Misbehaviour{"socketClosedEarly", "close:1", -1, kLong, 0, E::Unreadable}),
    [](const auto& info) { return std::string(info.param.name); });

// A delegate that names its rule once is not asked about each entry: the helper applies
// the rule, and writes what the delegate's answers would have chosen.
class RuleDelegate : public VQEngineTestDelegate
{
public:
    VQEngineExtractionRule rule;
    VQEngineExtractionRule engineExtractionRule(VQEngineUnpacker*) override { return rule; }
};

struct RuleCase
{
    const char* name;
    VQEngineExtractionRule::Kind kind;
    QStringList paths;
    QStringList written;
};

void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineRules : public ::testing::TestWithParam<RuleCase>
{ };

TEST_P(EngineRules, HelperDecidesWithoutAsking)
{
    const RuleCase& c = GetParam();
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("rules.zip"));
    ASSERT_TRUE(
        VQTestArchives::writeZip(archive,
                                 {ZipEntry{"docs/a.txt", "a"}, ZipEntry{"docs/sub/b.txt", "b"},
                                  ZipEntry{"docsmore.txt", "m"}, ZipEntry{"top.txt", "t"},
                                  ZipEntry{"__MACOSX/docs/._a.txt", "fork"}}));
    const QString into = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(into);
    RuleDelegate delegate;
    delegate.rule.kind = c.kind;
    delegate.rule.paths = c.paths;
    auto engine = VQEngineUnpacker::unpackerForPath(archive);
    engine->setDelegate(&delegate);
    engine->setDestination(into);
    EXPECT_EQ(engine->extract(), E::None);
    EXPECT_TRUE(delegate.offered.isEmpty()) << "asked about an entry all the same";
    QStringList files;
    for (const QString& path : VQTest::listTree(into)) {
        if (QFileInfo(into + QLatin1Char('/') + path).isFile())
            files.append(path);
    }
    EXPECT_EQ(files, c.written);
    EXPECT_EQ(delegate.results.size(), c.written.size()) << "didExtract for each written entry";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineRules,
    ::testing::Values(RuleCase{"allButForks",
                               VQEngineExtractionRule::AllButResourceForks,
                               {},
                               {"docs/a.txt", "docs/sub/b.txt", "docsmore.txt", "top.txt"}},
                      RuleCase{"aFolderAndWhatIsInIt",
                               VQEngineExtractionRule::ChosenPaths,
                               {"docs"},
                               {"docs/a.txt", "docs/sub/b.txt"}},
                      RuleCase{"oneFileDeepDown",
                               VQEngineExtractionRule::ChosenPaths,
                               {"docs/sub/b.txt", "missing"},
                               {"docs/sub/b.txt"}},
                      RuleCase{"nothingChosen", VQEngineExtractionRule::ChosenPaths, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop asked for in the delegate's own callback stops the pass even when the helper,
// deciding entries itself, got to the end first.
TEST(EngineRulesStop, StopFromACallbackStopsThePass)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("many.zip"));
    QList<ZipEntry> entries;
    for (int i = 0; i < 20; ++i)
        entries.append(ZipEntry{QStringLiteral("f%1.txt").arg(i).toUtf8(), "data"});
    ASSERT_TRUE(VQTestArchives::writeZip(archive, entries));
    RuleDelegate delegate;
    delegate.rule.kind = VQEngineExtractionRule::AllButResourceForks;
    delegate.stopAfterEntries = 3;
    auto engine = VQEngineUnpacker::unpackerForPath(archive);
    engine->setDelegate(&delegate);
    engine->setDestination(dir.filePath(QStringLiteral("out")));
    QDir().mkpath(engine->destination());
    EXPECT_EQ(engine->extract(), E::Stopped);
    EXPECT_EQ(delegate.results.size(), 3) << "entries after the stop were reported";
}

// Many runs at once, as the task limit allows, each start a helper from their own thread.
TEST_F(EngineRuns, ManyRunsAtOnceEachGetTheirOwnHelper)
{
    constexpr int kRuns = 8;
    std::vector<std::thread> threads;
    std::vector<qint32> results(kRuns, -1);
    for (int i = 0; i < kRuns; ++i) {
        threads.emplace_back([this, i, &results] {
            const QString into = dir.filePath(QStringLiteral("run%1").arg(i));
            QDir().mkpath(into);
            StoppingDelegate delegate;
            results[size_t(i)] = extract(into, delegate);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_EQ(results[size_t(i)], E::None) << i;
        EXPECT_EQ(VQTest::readFile(dir.filePath(QStringLiteral("run%1/three/c.txt").arg(i))),
                  QByteArray("gamma"));
    }
}

// The helper that waits for another than before (-1: any), within a few seconds.
pid_t waitForWaitingHelper(pid_t before)
{
    const auto until = steady_clock::now() + seconds(10);
    for (;;) {
        const pid_t now = VQEngineHelperSpare::waitingPid();
        if ((now > 0 && now != before) || steady_clock::now() >= until)
            return now;
        std::this_thread::sleep_for(milliseconds(5));
    }
}

// A helper started ahead serves the next run and another starts to wait; one whose start
// environment no longer fits the run's (a hook set after it started) is ended unused, so
// the run gets what its environment asks for; quitting ends the one that waits.
TEST_F(EngineRuns, AWaitingHelperServesTheNextRunOnlyWhenItFits)
{
    VQEngineHelperSpare::enable();
    const pid_t first = waitForWaitingHelper(-1);
    ASSERT_GT(first, 0);
    StoppingDelegate delegate;
    const QString taken = dir.filePath(QStringLiteral("taken"));
    QDir().mkpath(taken);
    EXPECT_EQ(extract(taken, delegate), E::None);
    EXPECT_EQ(VQTest::readFile(taken + QStringLiteral("/three/c.txt")), QByteArray("gamma"));
    const pid_t second = waitForWaitingHelper(first);
    ASSERT_GT(second, 0);
    EXPECT_NE(second, first);

    qputenv("BRENN_ENGINE_TEST_HOOK", "crash:1");
    StoppingDelegate hooked;
    const QString crashed = dir.filePath(QStringLiteral("crashed"));
    QDir().mkpath(crashed);
    EXPECT_EQ(extract(crashed, hooked), E::Unreadable);
    EXPECT_NE(::kill(second, 0), 0) << "the helper that no longer fits still runs";

    const pid_t third = waitForWaitingHelper(second);
    ASSERT_GT(third, 0);
    VQEngineHelperSpare::shutdown();
    EXPECT_EQ(VQEngineHelperSpare::waitingPid(), -1);
    // Killed at once and collected in the background.
    const auto until = steady_clock::now() + seconds(2);
    while (::kill(third, 0) == 0 && steady_clock::now() < until)
        std::this_thread::sleep_for(milliseconds(5));
    EXPECT_NE(::kill(third, 0), 0) << "a waiting helper outlived the quit";
}

// A helper started ahead is offered only once it says it has loaded: one that runs but
// never says so (a program that only sleeps) is not handed to a run, which then starts
// its own.
TEST(EngineHelperSpare, AHelperThatNeverSaysItHasLoadedIsNotOffered)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("silent"));
    ASSERT_TRUE(VQTest::writeFile(program, "#!/bin/sh\nexec sleep 30\n"));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    qputenv("BRENN_ENGINE_PROGRAM", QFile::encodeName(program));
    VQEngineHelperSpare::enable();
    // Long enough for the launcher to have started it.
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(VQEngineHelperSpare::take(VQEngineHelperRun::program(),
                                        VQEngineHelperRun::limits().memory,
                                        VQEngineHelperSpare::currentEnvironment()),
              nullptr);
    EXPECT_EQ(VQEngineHelperSpare::waitingPid(), -1);
    VQEngineHelperSpare::shutdown();
    qunsetenv("BRENN_ENGINE_PROGRAM");
}

TEST(EngineHelperProgram, MissingOrNotAProgramIsAClearError)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("one.zip"));
    ASSERT_TRUE(VQTestArchives::writeZip(archive, {ZipEntry{"a.txt", "alpha"}}));
    // A folder where the program should be cannot be executed, whoever runs the test.
    for (const QString& program : {dir.filePath(QStringLiteral("missing")), dir.path()}) {
        qputenv("BRENN_ENGINE_PROGRAM", QFile::encodeName(program));
        auto engine = VQEngineUnpacker::unpackerForPath(archive);
        VQEngineTestDelegate delegate;
        engine->setDelegate(&delegate);
        engine->setDestination(dir.filePath(QStringLiteral("out")));
        EXPECT_EQ(engine->parse(), E::EngineUnavailable) << qPrintable(program);
        EXPECT_EQ(engine->extract(), E::EngineUnavailable) << qPrintable(program);
    }
    qunsetenv("BRENN_ENGINE_PROGRAM");
}

} // namespace
