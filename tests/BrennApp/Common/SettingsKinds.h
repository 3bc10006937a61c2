// Values of every kind the settings store keeps, shared by the tests and their child
// program so that both sides of a two-process test agree on what was written.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <utility>
#include <vector>

// Several entries differ from others in type alone or nearly so, to show a store that mixes types
// up: the integer 3 and the real 3.0, the text "true" and the boolean. 9007199254740993 is 2^53 +
// 1, which a double cannot hold, so a store that passes integers through floating point changes
// it.
inline std::vector<std::pair<QString, QVariant>> settingsKinds()
{
    // The byte array is given its length because its first byte is zero, where a C string would
    // end. The empty text is empty but not null.
    return {
        {QStringLiteral("boolTrue"), QVariant(true)},
        {QStringLiteral("boolFalse"), QVariant(false)},
        {QStringLiteral("integer"), QVariant(qint64(3))},
        {QStringLiteral("bigInteger"), QVariant(qint64(9007199254740993LL))},
        {QStringLiteral("negative"), QVariant(qint64(-42))},
        {QStringLiteral("real"), QVariant(3.0)},
        {QStringLiteral("fraction"), QVariant(0.1)},
        {QStringLiteral("text"), QVariant(QStringLiteral("true"))},
        {QStringLiteral("emptyText"), QVariant(QString(""))},
        {QStringLiteral("unicodeText"), QVariant(QStringLiteral("\u5bc6\u7801 \"quoted\" \\ \n"))},
        {QStringLiteral("bytes"), QVariant(QByteArray("\x00\x01\xfe\xff/Volumes", 13))},
        {QStringLiteral("emptyList"), QVariant(QVariantList())},
        {QStringLiteral("oneElementList"), QVariant(QVariantList{QStringLiteral("only")})},
        {QStringLiteral("mixedList"),
         QVariant(QVariantList{qint64(1), QStringLiteral("2"), true, 2.5})},
        {QStringLiteral("dictionary"),
         QVariant(QVariantMap{
             {QStringLiteral("/a/b"), QByteArray("/a/b")},
             {QStringLiteral("nested"), QVariantMap{{QStringLiteral("n"), qint64(7)}}}})},
        {QStringLiteral("emptyDictionary"), QVariant(QVariantMap())},
    };
}
