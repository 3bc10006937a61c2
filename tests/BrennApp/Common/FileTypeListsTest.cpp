/*
 * Checks the extension lists themselves, then the classifier's answers for whole paths. The first
 * test pins the size of each list, a few positions in the video list and that no extension occurs
 * twice. The table test asks all four questions about each path, so a path that falls into a
 * second kind fails as well.
 */
#include "BrennApp/Common/FileTypeLists.h"
#include "BrennApp/Common/FileTypeClassifier.h"
#include "BrennApp/Common/LocalFileInformationGenerator.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(FileTypeLists, ListsAreLowerCaseWithoutDotsAndDisjoint)
{
    const QList<const QStringList*> lists{
        &FileTypeLists::imageExtensions(), &FileTypeLists::audioExtensions(),
        &FileTypeLists::videoExtensions(), &FileTypeLists::documentExtensions()};
    // In the order of the lists above: images, audio, video, documents. A list that grows or
    // shrinks needs its number changed here.
    const QList<int> sizes{9, 10, 89, 12};
    QSet<QString> seen;
    for (qsizetype i = 0; i < lists.size(); ++i) {
        EXPECT_EQ(lists.at(i)->size(), sizes.at(i));
        for (const QString& extension : *lists.at(i)) {
            EXPECT_EQ(extension, extension.toLower());
            EXPECT_FALSE(extension.contains(QLatin1Char('.')));
            // The set is shared by the four lists, so it finds a repeat within one list as well as
            // an extension claimed by two.
            EXPECT_FALSE(seen.contains(extension)) << qPrintable(extension) << " twice";
            seen.insert(extension);
        }
    }
    EXPECT_EQ(FileTypeLists::videoExtensions().first(), QStringLiteral("dts"));
    EXPECT_EQ(FileTypeLists::videoExtensions().at(31), QStringLiteral("gxf"));
    EXPECT_EQ(FileTypeLists::videoExtensions().last(), QStringLiteral("wma"));
    // Compares addresses: the generator must hand out the same list object, not a copy of it.
    EXPECT_EQ(&LocalFileInformationGenerator::mediaTypes(), &FileTypeLists::videoExtensions());
}

struct KindCase
{
    const char* path;
    bool image, video, audio, document;
};

// Found by GoogleTest through the argument's type, so a failing case shows its path instead of raw
// bytes.
inline void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.path;
}

class FileTypeClassifierTest : public ::testing::TestWithParam<KindCase>
{ };

TEST_P(FileTypeClassifierTest, LastExtensionInLowerCaseDecides)
{
    const QString path = QString::fromUtf8(GetParam().path);
    EXPECT_EQ(FileTypeClassifier::isImageFile(path), GetParam().image);
    EXPECT_EQ(FileTypeClassifier::isVideoFile(path), GetParam().video);
    EXPECT_EQ(FileTypeClassifier::isAudioFile(path), GetParam().audio);
    EXPECT_EQ(FileTypeClassifier::isDocumentFile(path), GetParam().document);
}

// The less obvious rows: "song.ogg" counts as video, "a.tar.gz" is judged by "gz" alone, a name
// that is only ".png" has no extension, a dot in a folder's name does not count, and a slash at
// the end is ignored.
INSTANTIATE_TEST_SUITE_P(Table, FileTypeClassifierTest,
                         ::testing::Values(KindCase{"/x/Photo.JPG", true, false, false, false},
                                           KindCase{"/x/film.MKV", false, true, false, false},
                                           KindCase{"song.mp3", false, false, true, false},
                                           KindCase{"song.ogg", false, true, false, false},
                                           KindCase{"a/report.Pdf", false, false, false, true},
                                           KindCase{"a.tar.gz", false, false, false, false},
                                           KindCase{"/x/README", false, false, false, false},
                                           KindCase{"/x/name.", false, false, false, false},
                                           KindCase{"/x/.png", false, false, false, false},
                                           KindCase{"/x.png/file", false, false, false, false},
                                           KindCase{"/x/clip.mov/", false, true, false, false}));
