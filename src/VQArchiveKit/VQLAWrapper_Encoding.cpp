// Entry-name encodings: the engine's guess when it is confident, otherwise the user's
// one-time choice on the encoding sheet, from the list of encodings that read the name.
#include "VQLAWrapper.h"

#include "VQArchiveKit.h"
#include "VQDispatch.h"
#include "VQPendingQuestion.h"
#include "engine/VQEngineEncodings.h"
#include "engine/VQEngineString.h"

#include <QCoreApplication>
#include <QLocale>
#include <QtDebug>

#include <algorithm>

namespace {

// Keys of the sheet's texts, with the English that stands in when the application has
// installed no table.
const char* const kTitleKey = "Select.Encoding.Title";
const char* const kMessageKey = "Select.Encoding.Message";
const char* const kCancelKey = "Select.Encoding.Input.Cancel";
const char* const kOKKey = "Select.Encoding.Input.OK";
const struct
{
    const char* key;
    const char* english;
} kEnglish[] = {
    {kTitleKey, "Choose the encoding of the file names"},
    {kMessageKey,
     "The names in this archive were not saved as Unicode. Pick the encoding in "
     "which they read correctly; the list shows each name as it would appear."},
    {kCancelKey, "Cancel"},
    {kOKKey, "OK"},
};
const QString kNameKey = QStringLiteral("Name");
const QString kEncodingKey = QStringLiteral("Encoding");
constexpr double kConfidentPercent = 80;

QString text(const char* key)
{
    const QString name = QString::fromLatin1(key);
    const QString localized = VQArchiveKit::localizedString(name);
    // Getting the key itself back counts as no translation, just like an empty text, so the
    // English table is tried next.
    if (!localized.isEmpty() && localized != name)
        return localized;
    for (const auto& english : kEnglish) {
        if (qstrcmp(english.key, key) == 0)
            return QString::fromUtf8(english.english);
    }
    return name;
}

// Compares digit runs by value and everything else without regard to letter case.
int naturalCompare(const QString& a, const QString& b)
{
    // "file10" against "file9": the letters tie one by one, then the runs "10" and "9" are
    // compared as numbers and the result is 1, where a plain text comparison would put "file10"
    // first.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            // Leading zeros are dropped but the last digit stays, so "000" becomes "0" and "007"
            // ties with "7".
            while (i + 1 < endA && a.at(i) == QLatin1Char('0'))
                ++i;
            while (j + 1 < endB && b.at(j) == QLatin1Char('0'))
                ++j;
            const QString numberA = a.mid(i, endA - i);
            const QString numberB = b.mid(j, endB - j);
            // With the zeros gone, the longer run is the larger number, and runs of equal length
            // compare as text. Nothing is converted to an integer, so a run of any length cannot
            // overflow.
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size() ? -1 : 1;
            if (const int order = numberA.compare(numberB); order != 0)
                return order < 0 ? -1 : 1;
            // Equal numbers may differ in width, so each index jumps to the end of its own run:
            // "a007b" and "a7b" both go on at "b".
            i = endA;
            j = endB;
            continue;
        }
        const int order = QString::compare(a.mid(i, 1), b.mid(j, 1), Qt::CaseInsensitive);
        if (order != 0)
            return order < 0 ? -1 : 1;
        ++i;
        ++j;
    }
    // One text ran out first, and the one with characters left sorts later. A result of 0 does not
    // mean identical texts: letter case and leading zeros may still differ.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// The answer when nobody chose: the engine's guess where it reads the name, else UTF-8.
// The engine never reads a name lossily either way; the guess just reads more of them.
quint64 fallbackEncoding(const VQEngineString& string)
{
    // A guess of 0 counts as no guess. The result is therefore never 0, the value that stands for
    // "nothing chosen yet" in chooseEncodingName().
    const quint64 guess = string.encoding();
    return guess != 0 && string.canDecodeWithEncoding(guess) ? guess : VQEngineEncodings::UTF8;
}

} // namespace

int encoding_sort(const QVariantMap& first, const QVariantMap& second, void*)
{
    return naturalCompare(first.value(kNameKey).toString(), second.value(kNameKey).toString());
}

bool SanityCheckString(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            // Steps over the low half of a complete pair; the next turn would otherwise reject it
            // as a low surrogate on its own.
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

QList<QVariantMap> VQLAWrapper::encodings()
{
    QList<QVariantMap> list;
    for (const VQEngineEncodingInfo& info : VQEngineEncodings::table()) {
        // The sheet's list is built from this one, so UTF-16 is not offered there either.
        if (info.number == VQEngineEncodings::UTF16)
            continue;
        const QString name = VQEngineEncodings::localizedName(info.number);
        if (!name.isEmpty())
            list.append({{kNameKey, name}, {kEncodingKey, QVariant::fromValue(info.number)}});
    }
    // Stable, so names that compare equal, such as two that differ only in letter case, keep their
    // order from the engine's table.
    std::stable_sort(list.begin(), list.end(), [](const QVariantMap& a, const QVariantMap& b) {
        return encoding_sort(a, b, nullptr) < 0;
    });
    return list;
}

QList<VQEncodingModel> VQLAWrapper::getEncodingList(const VQEngineString* string)
{
    QList<VQEncodingModel> models;
    if (!string)
        return models;
    for (const QVariantMap& entry : encodings()) {
        const quint64 number = entry.value(kEncodingKey).toULongLong();
        // Tested before decoding, so that only encodings able to read the bytes get as far as the
        // surrogate check. Rejected entries make this list shorter than encodings(), and an index
        // into one is not valid in the other.
        if (!string->canDecodeWithEncoding(number))
            continue;
        const QString decoded = string->stringWithEncoding(number);
        if (SanityCheckString(decoded))
            models.append(VQEncodingModel(entry.value(kNameKey).toString(), decoded, number));
    }
    return models;
}

quint64 VQLAWrapper::getSelectedEncoding(const VQEngineString& string)
{
    // The call waits for an answer given on the GUI thread; made on that thread, it would wait for
    // itself. Without an application object there is nothing to show a sheet, so both cases get
    // the fallback at once.
    if (!QCoreApplication::instance() || VQArchiveKit::isMainThread()) {
        qWarning() << "getSelectedEncoding must not block the main thread";
        return fallbackEncoding(string);
    }
    // Every ending but the OK button leaves this answer: the engine's guess where it reads
    // the name, so that no cancel decodes a name lossily.
    const auto answer = std::make_shared<quint64>(fallbackEncoding(string));
    const VQPendingQuestionPtr question = VQPendingQuestion::create();
    const VQEngineString name = string;
    question->askOnGuiThread([question, answer, name]() -> QObject* {
        const VQArchiveKit::EncodingPresenter present = VQArchiveKit::encodingPresenter();
        // With no presenter installed nobody can be asked, and the answer keeps its fallback
        // value.
        if (!present)
            return nullptr;
        const QList<VQEncodingModel> models = getEncodingList(&name);
        VQArchiveKit::EncodingQuestion choice{text(kTitleKey), text(kMessageKey), text(kCancelKey),
                                              text(kOKKey)};
        // Each item carries the index of its model as its tag. The preselection below and the
        // answer callback both look the model up by that tag, not by the item's position.
        for (int i = 0; i < models.size(); ++i) {
            const QString decoded = name.stringWithEncoding(models[i].encodingValue());
            if (!SanityCheckString(decoded))
                continue;
            choice.items.append(
                {QStringLiteral("%1\t%2 %3").arg(models[i].encodingName(), QChar(0x27A4), decoded),
                 i});
        }
        // GB 18030 for users in mainland China, else the engine's guess; UTF-8 is taken on
        // the way when it comes first.
        const bool china = QLocale::territoryToCode(QLocale::system().territory()).toLower() ==
            QLatin1String("cn");
        const quint64 preferred = china ? VQEngineEncodings::GB18030 : name.encoding();
        // With GB18030 preferred and the items Big5, GB18030, UTF-8, the loop stops at index 1 and
        // never sees UTF-8. If the preferred encoding is not listed, UTF-8 stays selected wherever
        // it stands; if neither is listed, selectedIndex is left untouched.
        for (int i = 0; i < choice.items.size(); ++i) {
            const quint64 encoding = models[choice.items[i].tag].encodingValue();
            if (encoding == VQEngineEncodings::UTF8) {
                choice.selectedIndex = i;
                continue;
            }
            if (encoding == preferred) {
                choice.selectedIndex = i;
                break;
            }
        }
        return present(choice, [question, answer, models](int tag) {
            question->answer([&] {
                // A tag outside the models, such as a negative one, writes nothing, so the
                // fallback stands.
                if (tag >= 0 && tag < models.size())
                    *answer = models[tag].encodingValue();
            });
        });
    });
    return *answer;
}

QString VQLAWrapper::chooseEncodingName(const VQEngineString& string,
                                        std::atomic<quint64>& selected)
{
    // An earlier choice comes before the engine's guess. The guess is used only from 80 percent
    // up: a confidence of 0.85 gives 85 and passes, 0.5 gives 50 and leaves the candidate at 0. It
    // is not stored in `selected`, so each name is judged anew until the user has been asked.
    quint64 candidate = selected;
    if (candidate == 0 && string.confidence() * 100 >= kConfidentPercent)
        candidate = string.encoding();
    if (candidate != 0 && string.canDecodeWithEncoding(candidate))
        return VQEngineEncodings::nameForEncoding(candidate);
    // Reached when there is no candidate or it cannot read this name. The sheet appears only while
    // nothing is chosen; after that the stored choice is used for such names too, without a second
    // question.
    if (selected == 0)
        selected = getSelectedEncoding(string);
    return VQEngineEncodings::nameForEncoding(selected);
}

QString VQLAWrapper::engine(VQEngineUnpacker*, const VQEngineString& encodingNameForEntryName)
{
    // Passing the member itself lets a choice made for one name serve the later names of this
    // wrapper.
    return chooseEncodingName(encodingNameForEntryName, m_selectedEncoding);
}
