// Entry-name encodings: the engine's guess when it is confident, otherwise the user's
// one-time choice on the encoding sheet, from the list of encodings that read the name.
#include "VQLAWrapper.h"

#include "VQArchiveKit.h"
#include "VQDispatch.h"
#include "engine/VQEngineEncodings.h"
#include "engine/VQEngineString.h"
#include "ui/VQEncodingSheet.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSemaphore>
#include <QtDebug>

#include <algorithm>
#include <mutex>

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

std::atomic<bool> applicationQuits{false};

// A thread waiting for the sheet must not wait for a GUI thread that has stopped.
void watchQuit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(
                app, &QCoreApplication::aboutToQuit, app, [] { applicationQuits = true; },
                Qt::DirectConnection);
    });
}

QString text(const char* key)
{
    const QString name = QString::fromLatin1(key);
    const QString localized = VQArchiveKit::localizedString(name);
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
            while (i + 1 < endA && a.at(i) == QLatin1Char('0'))
                ++i;
            while (j + 1 < endB && b.at(j) == QLatin1Char('0'))
                ++j;
            const QString numberA = a.mid(i, endA - i);
            const QString numberB = b.mid(j, endB - j);
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size() ? -1 : 1;
            if (const int order = numberA.compare(numberB); order != 0)
                return order < 0 ? -1 : 1;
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
        if (info.number == VQEngineEncodings::UTF16)
            continue;
        const QString name = VQEngineEncodings::localizedName(info.number);
        if (!name.isEmpty())
            list.append({{kNameKey, name}, {kEncodingKey, QVariant::fromValue(info.number)}});
    }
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
    if (!QCoreApplication::instance() || VQArchiveKit::isMainThread()) {
        qWarning() << "getSelectedEncoding must not block the main thread";
        return fallbackEncoding(string);
    }
    struct Request
    {
        QSemaphore done;
        std::atomic<quint64> answer{VQEngineEncodings::UTF8};
    };
    auto request = std::make_shared<Request>();
    request->answer = fallbackEncoding(string);
    watchQuit();
    const VQEngineString name = string;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [request, name] {
            const QList<VQEncodingModel> models = getEncodingList(&name);
            QList<VQEncodingSheet::Item> items;
            for (int i = 0; i < models.size(); ++i) {
                const QString decoded = name.stringWithEncoding(models[i].encodingValue());
                if (!SanityCheckString(decoded))
                    continue;
                items.append({QStringLiteral("%1\t%2 %3")
                                  .arg(models[i].encodingName(), QChar(0x27A4), decoded),
                              i});
            }
            // GB 18030 for users in mainland China, else the engine's guess; UTF-8 is
            // taken on the way when it comes first.
            const bool china = QLocale::territoryToCode(QLocale::system().territory()).toLower() ==
                QLatin1String("cn");
            const quint64 preferred = china ? VQEngineEncodings::GB18030 : name.encoding();
            int selected = 0;
            for (int i = 0; i < items.size(); ++i) {
                const quint64 encoding = models[items[i].tag].encodingValue();
                if (encoding == VQEngineEncodings::UTF8) {
                    selected = i;
                    continue;
                }
                if (encoding == preferred) {
                    selected = i;
                    break;
                }
            }
            VQEncodingSheet::show(text(kTitleKey), text(kMessageKey), text(kCancelKey),
                                  text(kOKKey), items, selected, [request, models](int tag) {
                                      if (tag >= 0 && tag < models.size())
                                          request->answer = models[tag].encodingValue();
                                      request->done.release();
                                  });
        },
        Qt::QueuedConnection);
    while (!request->done.tryAcquire(1, 100)) {
        if (applicationQuits || QCoreApplication::closingDown())
            return fallbackEncoding(string);
    }
    return request->answer;
}

QString VQLAWrapper::chooseEncodingName(const VQEngineString& string,
                                        std::atomic<quint64>& selected)
{
    quint64 candidate = selected;
    if (candidate == 0 && string.confidence() * 100 >= kConfidentPercent)
        candidate = string.encoding();
    if (candidate != 0 && string.canDecodeWithEncoding(candidate))
        return VQEngineEncodings::nameForEncoding(candidate);
    if (selected == 0)
        selected = getSelectedEncoding(string);
    return VQEngineEncodings::nameForEncoding(selected);
}

QString VQLAWrapper::engine(VQEngineUnpacker*, const VQEngineString& encodingNameForEntryName)
{
    return chooseEncodingName(encodingNameForEntryName, m_selectedEncoding);
}
