// Every text key the archive library looks up has a text in each language's table.
#include "VQEngineTestDelegate.h"

#include "VQArchiveKit/engine/VQEngineEncodings.h"
#include "VQArchiveKit/engine/VQEngineError.h"

#include "support/VQTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(ArchiveKitStrings, EveryKeyInEveryLanguage)
{
    QStringList keys = {"Select.Encoding.Title", "Select.Encoding.Message",
                        "Select.Encoding.Input.Cancel", "Select.Encoding.Input.OK"};
    // The encoding table itself supplies these keys, so an encoding added there is checked without
    // a change here.
    for (const VQEngineEncodingInfo& info : VQEngineEncodings::table())
        keys.append(QString::fromLatin1(info.nameKey));
    for (qint32 code : kEveryEngineError)
        keys.append(VQEngineError::descriptionKey(code));
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        const QString file = QStringLiteral(BRENN_TEST_DATA_DIR "/../../resources/strings/%1/"
                                                                "archivekit.json")
                                 .arg(QLatin1String(language));
        const QJsonObject table = QJsonDocument::fromJson(VQTest::readFile(file)).object();
        // A malformed or empty file gives an empty object. Stopping here yields one failure
        // instead of one for each key, but also skips the languages after it.
        ASSERT_FALSE(table.isEmpty()) << file.toStdString();
        for (const QString& key : keys) {
            // A missing key, a value that is no string and an empty text all come out empty here,
            // so each of them fails.
            EXPECT_FALSE(table.value(key).toString().isEmpty())
                << language << ": " << key.toStdString();
        }
    }
}
