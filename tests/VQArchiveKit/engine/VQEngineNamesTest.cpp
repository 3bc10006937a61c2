// Entry names: made safe, decoded in the encodings of the table, and the archive-wide
// guess of their encoding.
#include "VQTestArchives.h"

#include "VQArchiveKit/engine/VQEngineEncodings.h"
#include "VQArchiveKit/engine/VQEngineNameDetector.h"
#include "VQArchiveKit/engine/VQEnginePaths.h"
#include "VQArchiveKit/engine/VQEngineString.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Runs each name through sanitize() and checks both the cleaned path and the refusal flag. The two
// are separate answers: "." and "./" give an empty path without being unsafe, so an empty path
// alone does not mean that a name was refused.
TEST(EnginePaths, SanitizeStripsAndRefuses)
{
    struct Case
    {
        const char* name;
        bool backslashes;
        const char* path;
        bool unsafe;
    };
    // The second column says whether a backslash separates components. With it, "..\x" reads as
    // "../x" and is refused; without it, the same text is one ordinary component and stays
    // unchanged. A ".." component is refused even where the path would not leave the root, as in
    // "a/..", while "..." is a plain name.
    const Case cases[] = {
        {"a/b.txt", false, "a/b.txt", false},
        {"/etc/passwd", false, "etc/passwd", false},
        {"./a/./b/", false, "a/b", false},
        {"//a//b", false, "a/b", false},
        {"C:/x/y", false, "x/y", false},
        {"C:\\x\\y", true, "x/y", false},
        {"d:rel.txt", true, "rel.txt", false},
        {"a\\b.txt", false, "a\\b.txt", false},
        {"a\\b.txt", true, "a/b.txt", false},
        {"../x", false, "", true},
        {"ok/../../x", false, "", true},
        {"..\\x", true, "", true},
        {"..\\x", false, "..\\x", false},
        {"a/..", false, "", true},
        {"...", false, "...", false},
        {".", false, "", false},
        {"./", false, "", false},
    };
    for (const Case& c : cases) {
        const VQEnginePaths::Sanitized safe =
            VQEnginePaths::sanitize(QString::fromUtf8(c.name), c.backslashes);
        EXPECT_EQ(safe.path, QString::fromUtf8(c.path)) << c.name;
        EXPECT_EQ(safe.unsafe, c.unsafe) << c.name;
    }
}

// Two separate limits meet here, 4096 bytes of UTF-8 and 1024 components, each tried at its last
// accepted value and just beyond it.
TEST(EnginePaths, NamesTooLongOrTooDeepAreRefused)
{
    const auto repeated = [](const QString& unit, int times) {
        QString text;
        for (int i = 0; i < times; ++i)
            text += unit;
        return text;
    };
    // The character rows work out as 2048 × 2 = 4096 bytes (accepted), 2049 × 2 = 4098 and 1366 ×
    // 3 = 4098 (refused), and 1024 × 4 = 4096 (accepted). The 1025 components take only 2049
    // bytes, so the depth limit alone refuses them. With its dots counted, the last row would have
    // 2047 components.
    const struct
    {
        const char* what;
        QString name;
        bool unsafe;
    } cases[] = {
        {"4096 bytes", repeated(QStringLiteral("a"), 4096), false},
        {"4097 bytes", repeated(QStringLiteral("a"), 4097), true},
        // Two bytes each in UTF-8: the limit counts bytes, not characters.
        {"2048 two-byte characters", repeated(QStringLiteral("é"), 2048), false},
        {"2049 two-byte characters", repeated(QStringLiteral("é"), 2049), true},
        {"1366 three-byte characters", repeated(QStringLiteral("語"), 1366), true},
        {"1024 emoji of four bytes", repeated(QStringLiteral("😀"), 1024), false},
        {"1024 components", repeated(QStringLiteral("d/"), 1023) + QStringLiteral("f"), false},
        {"1025 components", repeated(QStringLiteral("d/"), 1024) + QStringLiteral("f"), true},
        // "." components are dropped before the count.
        {"1024 components and dots", repeated(QStringLiteral("./d/"), 1023) + QStringLiteral("f"),
         false},
    };
    for (const auto& c : cases) {
        const VQEnginePaths::Sanitized safe = VQEnginePaths::sanitize(c.name, false);
        EXPECT_EQ(safe.unsafe, c.unsafe) << c.what;
        // A refused name comes back with an empty path, so no shortened form of it can be used.
        // The equality works in both directions because no row here reduces to nothing, as "."
        // does.
        EXPECT_EQ(safe.path.isEmpty(), c.unsafe) << c.what;
    }
}

// Either a leading __MACOSX component or a last component starting with "._" marks a fork. The
// component must match whole, so "x__MACOSX" does not count, and an underscore without the dot is
// an ordinary name.
TEST(EnginePaths, ResourceForks)
{
    EXPECT_TRUE(VQEnginePaths::isResourceFork(QStringLiteral("__MACOSX")));
    EXPECT_TRUE(VQEnginePaths::isResourceFork(QStringLiteral("__MACOSX/a/._b")));
    EXPECT_TRUE(VQEnginePaths::isResourceFork(QStringLiteral("a/._b.txt")));
    EXPECT_FALSE(VQEnginePaths::isResourceFork(QStringLiteral("a/_b.txt")));
    EXPECT_FALSE(VQEnginePaths::isResourceFork(QStringLiteral("x__MACOSX/b")));
}

TEST(EngineEncodings, TableIsUsable)
{
    QSet<quint64> numbers;
    for (const VQEngineEncodingInfo& info : VQEngineEncodings::table()) {
        const QString name = QString::fromLatin1(info.icuName);
        EXPECT_TRUE(VQEngineEncodings::isKnownName(name)) << info.icuName;
        // Numbers must be unique, because nameForEncoding() has only the number to find its way
        // back to one name.
        EXPECT_FALSE(numbers.contains(info.number)) << info.icuName;
        numbers.insert(info.number);
        EXPECT_EQ(VQEngineEncodings::encodingForName(name), info.number) << info.icuName;
        EXPECT_EQ(VQEngineEncodings::nameForEncoding(info.number), name);
        EXPECT_FALSE(VQEngineEncodings::localizedName(info.number).isEmpty());
    }
    // Aliases and detector labels find the same entries.
    EXPECT_EQ(VQEngineEncodings::encodingForName(QStringLiteral("sjis")),
              VQEngineEncodings::ShiftJIS);
    EXPECT_EQ(VQEngineEncodings::encodingForName(QStringLiteral("UHC")),
              VQEngineEncodings::encodingForName(QStringLiteral("windows-949")));
    EXPECT_EQ(VQEngineEncodings::encodingForName(QStringLiteral("cp866")),
              VQEngineEncodings::encodingForName(QStringLiteral("IBM866")));
    // Zero is the answer for no encoding, for an unknown name as well as a null one, so callers
    // can test for it.
    EXPECT_EQ(VQEngineEncodings::encodingForName(QStringLiteral("no-such-encoding")), 0u);
    EXPECT_EQ(VQEngineEncodings::encodingForName(QString()), 0u);
}

TEST(EngineEncodings, PasswordBytesWithLengths)
{
    // encode() returns an optional, and an empty one never equals a value, so this also checks
    // that the conversion succeeded.
    EXPECT_EQ(VQEngineEncodings::encode(QStringLiteral("pw"), QStringLiteral("UTF-8")),
              QByteArray("pw"));
    const std::optional<QByteArray> utf16 =
        VQEngineEncodings::encode(QStringLiteral("pw"), QStringLiteral("utf-16"));
    ASSERT_TRUE(utf16);
    // In UTF-16 each ASCII letter carries a zero byte, "p" being 70 and 00 in either byte order.
    // Code that stopped at the first NUL would cut the password short, so its length has to travel
    // with it.
    EXPECT_TRUE(utf16->contains('\0')) << "UTF-16 has NUL bytes: never a C string";
    EXPECT_FALSE(VQEngineEncodings::encode(QStringLiteral("密码"), QStringLiteral("US-ASCII")))
        << "a character without a form fails instead of becoming '?'";
    EXPECT_EQ(VQEngineEncodings::encode(QStringLiteral("密码"), QStringLiteral("gb18030")),
              VQTestArchives::encode("gb18030", QStringLiteral("密码")));
}

TEST(EngineString, DecodesStrictlyOrWithReplacement)
{
    const QByteArray bytes = VQTestArchives::encode("Shift_JIS", QStringLiteral("表示.txt"));
    // The first character is 95 5C in Shift_JIS, and 5C is also the backslash. The check makes
    // sure the sample really holds this trap before the decoding is judged.
    ASSERT_TRUE(bytes.contains('\\')) << "a Shift_JIS second byte that is a backslash";
    VQEngineString name(bytes, VQEngineEncodings::ShiftJIS, 0.9);
    EXPECT_FALSE(name.isUtf8());
    EXPECT_TRUE(name.canDecodeWithEncoding(VQEngineEncodings::ShiftJIS));
    // 95 cannot start a UTF-8 sequence, so the strict check fails. stringWithEncoding() with the
    // same encoding still returns text, with U+FFFD where bytes could not be read.
    EXPECT_FALSE(name.canDecodeWithEncoding(VQEngineEncodings::UTF8));
    EXPECT_EQ(name.stringWithEncoding(VQEngineEncodings::ShiftJIS), QStringLiteral("表示.txt"));
    EXPECT_EQ(name.string(), QStringLiteral("表示.txt")) << "undecided: the guess";
    EXPECT_TRUE(name.stringWithEncoding(VQEngineEncodings::UTF8).contains(QChar(0xFFFD)));
    EXPECT_EQ(VQEngineString::fromString(QStringLiteral("ok")).string(), QStringLiteral("ok"));
}

TEST(EngineString, NamesNeverLoseAByte)
{
    // Read lossily, distinct names would become one: a decision that cannot read every
    // byte gives way to the guess, and where nothing reads them the bytes stay escaped.
    VQEngineString name(VQTestArchives::encode("Shift_JIS", QStringLiteral("表示.txt")),
                        VQEngineEncodings::ShiftJIS, 0.3);
    // UTF-8 cannot read these bytes, so string() falls back to the Shift_JIS guess, even though
    // that guess has a confidence of only 0.3.
    name.setDecidedEncoding(VQEngineEncodings::UTF8);
    EXPECT_EQ(name.string(), QStringLiteral("表示.txt"));
    // E9 would begin a three-byte sequence but a space follows, and FF never occurs in UTF-8, so
    // each becomes a percent escape. C3 A9 is a valid é and is kept, as is the literal percent
    // sign, which gives "100%" followed by "%FF".
    const QByteArray unreadable("caf\xe9 \xc3\xa9 100%\xff", 13);
    // Encoding 0 means there is no guess to fall back on, which leaves escaping as the only way to
    // keep the bytes.
    VQEngineString escaped(unreadable, 0, 0);
    escaped.setDecidedEncoding(VQEngineEncodings::UTF8);
    EXPECT_EQ(escaped.string(), QStringLiteral("caf%E9 é 100%%FF"));
}

struct DetectionCase
{
    const char* name;
    // Used twice: to turn the names into bytes, and, looked up in the table, as the expected
    // answer. It therefore has to be a name that both sides know.
    const char* encoding;
    QStringList names;
    bool confident;
};

// GoogleTest finds this overload by argument type and prints the case name in failures instead of
// a dump of the struct's bytes.
void PrintTo(const DetectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineDetection : public ::testing::TestWithParam<DetectionCase>
{ };

TEST_P(EngineDetection, GuessesFromAllNames)
{
    const DetectionCase& c = GetParam();
    VQEngineNameDetector detector;
    // All names go in as raw bytes before the single detect() call, so the guess rests on the
    // archive as a whole.
    for (const QString& name : c.names)
        detector.addName(VQTestArchives::encode(c.encoding, name));
    const VQEngineNameGuess guess = detector.detect();
    EXPECT_EQ(guess.encoding, VQEngineEncodings::encodingForName(QString::fromLatin1(c.encoding)));
    // Even the cases without confidence must name the right encoding; they differ only in staying
    // below 0.8.
    if (c.confident)
        EXPECT_GE(guess.confidence, 0.8);
    else
        EXPECT_LT(guess.confidence, 0.8);
}

// The case name becomes the end of the test name, as in
// Names/EngineDetection.GuessesFromAllNames/cp866, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, EngineDetection,
    ::testing::Values(
        DetectionCase{"gb18030",
                      "GB18030",
                      {"照片/暑假.jpg", "文档/会议记录.docx", "文档/旅行计划.txt",
                       "文档/报价单.xlsx", "音乐/喜欢的歌.mp3", "日记.txt", "说明书.pdf"},
                      true},
        DetectionCase{"eucKr",
                      "windows-949",
                      {"사진/여름휴가.jpg", "문서/회의록.docx", "문서/여행계획.txt",
                       "문서/견적서.xlsx", "음악/좋아하는노래.mp3", "일기.txt", "설명서.pdf"},
                      true},
        // ICU's detector does not know DOS code pages: uchardet's label, no confidence.
        DetectionCase{
            "cp866",
            "IBM866",
            {"Фото/отпуск.jpg", "Документы/протокол совещания.docx", "Документы/план поездки.txt"},
            false},
        // uchardet alone says Windows Latin 1 and Mac Central European for these.
        DetectionCase{"cp866OneName", "IBM866", {"Отчёт.doc"}, false},
        DetectionCase{"cp437", "IBM437", {"Café.txt", "menü.txt", "Größe.docx"}, false}),
    [](const ::testing::TestParamInfo<DetectionCase>& info) { return info.param.name; });

TEST(EngineDetection, NothingToGoOn)
{
    VQEngineNameDetector detector;
    // With no names added, detect() returns the number for no encoding. The same detector then
    // takes a name and is asked again.
    EXPECT_EQ(detector.detect().encoding, 0u);
    detector.addName(VQTestArchives::encode("Shift_JIS", QStringLiteral("写真.jpg")));
    EXPECT_LT(detector.detect().confidence, 0.8) << "one short name says too little";
}

} // namespace
