/*
 * Maps encoding names and stable numbers onto each other through one fixed table, and converts
 * bytes and text through ICU. A conversion opens its own converter and closes it on return, so
 * calls share no converter state. The state that changes after start-up is the name index, which
 * is filled on the first lookup and guarded by its mutex. The remaining functions use no
 * converter: they check UTF-8, spell undecodable bytes as text, and score decoded readings so that
 * a caller can compare several encodings of one name.
 */
#include "VQEngineEncodings.h"

#include "VQArchiveKit/VQArchiveKit.h"

#include <QHash>
#include <QMutex>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

namespace {

// Numbers are grouped by script: hundreds for European scripts, thousands for East
// Asian ones. They are stored by callers (the sheet's models), so they never change.
const QList<VQEngineEncodingInfo> kTable = {
    {1, "UTF-8", "VQEncoding.UTF-8", "Unicode (UTF-8)", "unicode"},
    {10, "UTF-16", "VQEncoding.UTF-16", "Unicode (UTF-16)", "utf16"},
    {101, "ISO-8859-1", "VQEncoding.ISO-8859-1", "Western (ISO Latin 1)", "western"},
    {102, "windows-1252", "VQEncoding.windows-1252", "Western (Windows Latin 1)", "western"},
    {103, "ISO-8859-15", "VQEncoding.ISO-8859-15", "Western (ISO Latin 9)", "western"},
    {104, "macintosh", "VQEncoding.macintosh", "Western (Mac OS Roman)", "western"},
    {105, "IBM437", "VQEncoding.IBM437", "Latin-US (DOS 437)", "dos-western"},
    {106, "IBM850", "VQEncoding.IBM850", "Western European (DOS 850)", "dos-western"},
    {201, "ISO-8859-2", "VQEncoding.ISO-8859-2", "Central European (ISO Latin 2)", "central"},
    {202, "windows-1250", "VQEncoding.windows-1250", "Central European (Windows Latin 2)",
     "central"},
    {203, "IBM852", "VQEncoding.IBM852", "Central European (DOS 852)", "central"},
    {204, "x-mac-centraleurroman", "VQEncoding.x-mac-centraleurroman", "Central European (Mac OS)",
     "central"},
    {251, "windows-1257", "VQEncoding.windows-1257", "Baltic (Windows)", "baltic"},
    {252, "ISO-8859-13", "VQEncoding.ISO-8859-13", "Baltic (ISO Latin 7)", "baltic"},
    {301, "ISO-8859-5", "VQEncoding.ISO-8859-5", "Cyrillic (ISO 8859-5)", "cyrillic"},
    {302, "windows-1251", "VQEncoding.windows-1251", "Cyrillic (Windows)", "cyrillic"},
    {303, "KOI8-R", "VQEncoding.KOI8-R", "Cyrillic (KOI8-R)", "cyrillic"},
    {304, "KOI8-U", "VQEncoding.KOI8-U", "Ukrainian (KOI8-U)", "cyrillic"},
    {305, "IBM866", "VQEncoding.IBM866", "Cyrillic (DOS 866)", "cyrillic"},
    {306, "x-mac-cyrillic", "VQEncoding.x-mac-cyrillic", "Cyrillic (Mac OS)", "cyrillic"},
    {401, "ISO-8859-7", "VQEncoding.ISO-8859-7", "Greek (ISO 8859-7)", "greek"},
    {402, "windows-1253", "VQEncoding.windows-1253", "Greek (Windows)", "greek"},
    {501, "ISO-8859-9", "VQEncoding.ISO-8859-9", "Turkish (ISO Latin 5)", "turkish"},
    {502, "windows-1254", "VQEncoding.windows-1254", "Turkish (Windows)", "turkish"},
    {601, "ISO-8859-8", "VQEncoding.ISO-8859-8", "Hebrew (ISO 8859-8)", "hebrew"},
    {602, "windows-1255", "VQEncoding.windows-1255", "Hebrew (Windows)", "hebrew"},
    {701, "ISO-8859-6", "VQEncoding.ISO-8859-6", "Arabic (ISO 8859-6)", "arabic"},
    {702, "windows-1256", "VQEncoding.windows-1256", "Arabic (Windows)", "arabic"},
    {801, "windows-874", "VQEncoding.windows-874", "Thai (Windows)", "thai"},
    {901, "windows-1258", "VQEncoding.windows-1258", "Vietnamese (Windows)", "vietnamese"},
    {1001, "Shift_JIS", "VQEncoding.Shift_JIS", "Japanese (Shift JIS)", "japanese-sjis"},
    {1002, "EUC-JP", "VQEncoding.EUC-JP", "Japanese (EUC)", "japanese-euc"},
    {1003, "ISO-2022-JP", "VQEncoding.ISO-2022-JP", "Japanese (ISO 2022-JP)", "japanese-jis"},
    {1101, "GB18030", "VQEncoding.GB18030", "Chinese Simplified (GB 18030)", "chinese-gb"},
    {1102, "GBK", "VQEncoding.GBK", "Chinese Simplified (GBK)", "chinese-gb"},
    {1103, "GB2312", "VQEncoding.GB2312", "Chinese Simplified (GB 2312)", "chinese-gb"},
    {1104, "HZ-GB-2312", "VQEncoding.HZ-GB-2312", "Chinese Simplified (HZ GB 2312)", "chinese-hz"},
    {1201, "Big5", "VQEncoding.Big5", "Chinese Traditional (Big 5)", "chinese-big5"},
    {1202, "Big5-HKSCS", "VQEncoding.Big5-HKSCS", "Chinese Traditional (Big 5 HKSCS)",
     "chinese-big5"},
    {1203, "EUC-TW", "VQEncoding.EUC-TW", "Chinese Traditional (EUC)", "chinese-euctw"},
    {1301, "EUC-KR", "VQEncoding.EUC-KR", "Korean (EUC)", "korean"},
    {1302, "windows-949", "VQEncoding.windows-949", "Korean (Windows)", "korean"},
    {1303, "ISO-2022-KR", "VQEncoding.ISO-2022-KR", "Korean (ISO 2022-KR)", "korean-jis"},
};

// Detector labels that ICU does not know as aliases.
const struct
{
    // Must be in upper case: it goes into the index as it stands, while names looked up are
    // upper-cased first.
    const char* label;
    // Must repeat the ICU name of a table row, case aside; any other name would give the label the
    // number 0.
    const char* icuName;
} kExtraAliases[] = {
    {"UHC", "windows-949"},
    {"CP949", "windows-949"},
    {"MAC-CENTRALEUROPE", "x-mac-centraleurroman"},
    {"MAC-CYRILLIC", "x-mac-cyrillic"},
    {"TIS-620", "windows-874"},
    {"ASCII", "UTF-8"},
    {"US-ASCII", "UTF-8"},
};

struct ConverterCloser
{
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Returns null when ICU reports an error. ICU warnings do not count as failures, so a name that
// opens with a warning still gives a converter. The caller owns the result, and the pointer's
// deleter closes it on every way out.
ConverterPtr openConverter(const QString& name)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name.toLatin1().constData(), &status));
    if (U_FAILURE(status))
        return nullptr;
    return converter;
}

// ICU's own name of the converter behind a name, which is the same for all aliases.
QString converterName(const QString& name)
{
    ConverterPtr converter = openConverter(name);
    if (!converter)
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    // The name belongs to the converter, so it is copied into a QString before the converter
    // closes at the end of the function.
    const char* internal = ucnv_getName(converter.get(), &status);
    return U_SUCCESS(status) ? QString::fromLatin1(internal) : QString();
}

// Finds numbers by exact name first and by the ICU converter behind the name second. That lets
// aliases match that the table does not list, while two rows that share a converter can still be
// told apart by their own names.
class NameIndex
{
public:
    quint64 lookup(const QString& name)
    {
        const QString folded = name.trimmed().toUpper();
        // Held for the whole call: the first lookup builds both maps, and later ones may still add
        // to m_byName, so even a lookup is a write.
        QMutexLocker lock(&m_mutex);
        // An empty map is the mark that the index has not been built yet.
        if (m_byConverter.isEmpty()) {
            for (const VQEngineEncodingInfo& info : kTable) {
                const QString internal = converterName(QString::fromLatin1(info.icuName));
                // The first row to reach a converter keeps it, so row order in the table decides
                // which number an unlisted alias gets. Leaving out empty names matters for the
                // final lookup: a name ICU cannot open has an empty converter name, which must
                // find nothing.
                if (!internal.isEmpty() && !m_byConverter.contains(internal))
                    m_byConverter.insert(internal, info.number);
                m_byName.insert(QString::fromLatin1(info.icuName).toUpper(), info.number);
            }
            // Runs after the table loop because each label takes its number from a row already
            // entered. "UHC", for example, finds WINDOWS-949 and gets 1302.
            for (const auto& alias : kExtraAliases) {
                const quint64 number = m_byName.value(QString::fromLatin1(alias.icuName).toUpper());
                m_byName.insert(QString::fromLatin1(alias.label), number);
            }
        }
        if (const auto it = m_byName.constFind(folded); it != m_byName.constEnd())
            return it.value();
        // Reached by names seen for the first time. Misses are stored too, as 0, so that a
        // repeated unknown label costs one hash lookup and not another attempt to open a
        // converter.
        const quint64 number = m_byConverter.value(converterName(name), 0);
        m_byName.insert(folded, number);
        return number;
    }

private:
    QMutex m_mutex;
    // ICU's converter name to the number of the first table row that opens it.
    QHash<QString, quint64> m_byConverter;
    // Upper-cased table names, extra labels and earlier queries to their numbers; 0 records a name
    // known to have none.
    QHash<QString, quint64> m_byName;
};

NameIndex& nameIndex()
{
    // Constructed on first use, which the language makes safe when several threads arrive
    // together.
    static NameIndex index;
    return index;
}

} // namespace

const QList<VQEngineEncodingInfo>& VQEngineEncodings::table()
{
    return kTable;
}

// The pointer leads into the constant table, so the caller must not free it. No row has the number
// 0, so 0 gives null like an unknown number.
const VQEngineEncodingInfo* VQEngineEncodings::info(quint64 number)
{
    for (const VQEngineEncodingInfo& info : kTable) {
        if (info.number == number)
            return &info;
    }
    return nullptr;
}

quint64 VQEngineEncodings::encodingForName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return 0;
    return nameIndex().lookup(name);
}

QString VQEngineEncodings::nameForEncoding(quint64 number)
{
    const VQEngineEncodingInfo* found = info(number);
    return found ? QString::fromLatin1(found->icuName) : QString();
}

// A translation that is empty or merely echoes the key counts as missing, and the table's English
// text takes its place. An unknown number gives a null text.
QString VQEngineEncodings::localizedName(quint64 number)
{
    const VQEngineEncodingInfo* found = info(number);
    if (!found)
        return QString();
    const QString key = QString::fromLatin1(found->nameKey);
    const QString text = VQArchiveKit::localizedString(key);
    return text.isEmpty() || text == key ? QString::fromUtf8(found->englishName) : text;
}

// Says only that ICU can open the name. The table is not consulted, so a true result does not
// promise a number from encodingForName().
bool VQEngineEncodings::isKnownName(const QString& icuName)
{
    return openConverter(icuName) != nullptr;
}

std::optional<QString> VQEngineEncodings::decode(const QByteArray& bytes, const QString& icuName,
                                                 bool strict)
{
    // Answered before a converter is opened, so empty input succeeds even with an unknown encoding
    // name. The result is an empty but non-null text.
    if (bytes.isEmpty())
        return QString(QLatin1String(""));
    ConverterPtr converter = openConverter(icuName);
    if (!converter)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The callback decides what ICU does with bytes it cannot map: STOP turns them into an error
    // status, which ends in nullopt below, and SUBSTITUTE writes a replacement character and
    // carries on.
    if (strict) {
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
    } else {
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr,
                            nullptr, &status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    // Room for two UTF-16 units per byte and four more, so 3 bytes get 10 units. Text that did not
    // fit would set an error status and give nullopt, not a shortened name.
    QString out(bytes.size() * 2 + 4, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                      bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // Cuts off the unused, uninitialised rest of the buffer; length counts the units ICU wrote
    // without a terminator.
    out.truncate(length);
    // Some single-byte tables substitute U+001A (a control character): use U+FFFD.
    if (!strict)
        out.replace(QChar(0x1A), QChar(0xFFFD));
    return out;
}

std::optional<QByteArray> VQEngineEncodings::encode(const QString& text, const QString& icuName)
{
    ConverterPtr converter = openConverter(icuName);
    if (!converter)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // Without this, ICU would put a substitution character in place of one it cannot encode, and
    // the caller would get bytes that no longer stand for the text.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // Comes after the converter is opened, so an unknown encoding gives nullopt even for empty
    // text, unlike in decode().
    if (text.isEmpty())
        return QByteArray();
    // Four bytes per UTF-16 unit and 16 more, so 3 units get 28 bytes. Longer output is an error
    // status and gives nullopt.
    QByteArray out(text.size() * 4 + 16, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    const int32_t length = ucnv_fromUChars(converter.get(), out.data(), int32_t(out.size()),
                                           reinterpret_cast<const UChar*>(text.constData()),
                                           int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    out.truncate(length);
    return out;
}

// Decodes each sequence by hand and checks the resulting code point, because the bit patterns
// alone would let through forms that UTF-8 forbids. Empty input is valid.
bool VQEngineEncodings::isValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        quint32 minimum;
        quint32 value;
        // The lead byte gives the number of continuation bytes, the smallest code point that needs
        // this length, and the first bits of the value. C3 A9 starts with value 3 and becomes 3 *
        // 64 + 0x29 = 0xE9, which is above the minimum 0x80.
        if ((c & 0xE0) == 0xC0) {
            extra = 1, minimum = 0x80, value = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, minimum = 0x800, value = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, minimum = 0x10000, value = c & 0x07;
        } else {
            // A continuation byte without a lead, or F8 and above, cannot start a sequence.
            return false;
        }
        // Keeps the loop below from reading past the end: E2 82 as the last two bytes has extra =
        // 2 but only 2 bytes left, where 3 are needed.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (p[i] & 0x3F);
        }
        // Rejects overlong forms, values beyond Unicode and UTF-16 surrogates. E0 80 AF, for
        // example, decodes to 0x2F, which is under the minimum 0x800 for three bytes.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

// Bytes 41 FF C3 A9 become "A%FFé": FF cannot start a sequence and is escaped, while C3 A9 passes
// isValidUtf8() and is kept as a character.
QString VQEngineEncodings::escapedUtf8(const QByteArray& bytes)
{
    QString out;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // The longest valid UTF-8 sequence starting here, else one escaped byte.
        qsizetype length = 1;
        const uchar c = uchar(bytes.at(at));
        if (c >= 0x80)
            length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // mid() returns fewer bytes at the end of the input, so the size is compared before the
        // sequence is accepted.
        const QByteArray sequence = length > 0 ? bytes.mid(at, length) : QByteArray();
        if (length > 0 && sequence.size() == length && isValidUtf8(sequence)) {
            out += QString::fromUtf8(sequence);
            at += length;
            continue;
        }
        out += QStringLiteral("%%1").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
        // Moves on by a single byte even after a longer lead, so that a valid character right
        // behind a broken one is still recognised.
        ++at;
    }
    return out;
}

// Non-ASCII letters earn 2 and oddities cost; ASCII characters score nothing themselves but shape
// the words. "café" gets 2. Its UTF-8 bytes misread as Latin-1, "cafÃ©", get 2 for Ã, lose 2 for a
// capital after a small letter and 3 for ©, and end at -3.
int VQEngineEncodings::plausibility(const QString& decoded)
{
    // Scripts that are written together count as one.
    const auto group = [](QChar::Script script) {
        switch (script) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Bopomofo:
            return QChar::Script_Han;
        default:
            return script;
        }
    };
    int score = 0;
    // Unknown means that the current word has no script yet, so its first letter cannot count as a
    // mix.
    QChar::Script wordScript = QChar::Script_Unknown;
    int plainLetters = 0; // of the word
    int accentedLetters = 0;
    QChar previous;
    // Settles the accents of the word just ended and clears its state. Three accented letters with
    // one plain letter lose 3 * 2 = 6; "café", with three plain and one accented, loses nothing.
    const auto endWord = [&] {
        // Latin words are mostly plain letters; accents all through one are a misreading.
        score -= 3 * qMax(0, accentedLetters - plainLetters);
        wordScript = QChar::Script_Unknown;
        plainLetters = 0;
        accentedLetters = 0;
    };
    // Walks UTF-16 units, not code points: a character outside the basic plane arrives as two
    // surrogates, which are not letters and cost 3 each.
    for (const QChar c : decoded) {
        if (c.unicode() < 0x80) {
            if (c.isLetter()) {
                ++plainLetters;
                // An ASCII letter sets the script only at the start of a word. After a Cyrillic
                // letter it changes nothing and costs nothing, whereas a Cyrillic letter after an
                // ASCII one is charged as a mix.
                if (wordScript == QChar::Script_Unknown)
                    wordScript = QChar::Script_Latin;
            } else {
                endWord();
            }
            previous = c;
            continue;
        }
        // The heaviest cost, since replacement characters, controls and unassigned or private code
        // points hardly occur in real names.
        if (c == QChar(0xFFFD) || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_PrivateUse || c.category() == QChar::Other_NotAssigned) {
            score -= 10;
            endWord();
        } else if (c.isLetter()) {
            score += 2;
            const QChar::Script script = group(c.script());
            if (wordScript != QChar::Script_Unknown && wordScript != script)
                score -= 3; // scripts mixed within a word
            // The word takes over the new script, so a single change is charged once and not for
            // every letter that follows.
            wordScript = script;
            if (script == QChar::Script_Latin)
                ++accentedLetters;
            // Letters beyond a script's everyday alphabet (Latin past Latin-1, Cyrillic
            // past Russian) break ties between two readings that are both letters.
            const char16_t u = c.unicode();
            // Such a letter still earns 1 in all. The two exceptions are Ё and ё, which are
            // Russian but lie outside the range from А to я.
            if ((script == QChar::Script_Latin && u > 0xFF) ||
                (script == QChar::Script_Cyrillic && u != 0x401 && u != 0x451 &&
                 (u < 0x410 || u > 0x44F)))
                score -= 1;
            if (c.isUpper() && previous.isLower())
                score -= 2; // a capital inside a word
        } else {
            if (!c.isSpace())
                score -= 3; // symbols, punctuation, box drawing
            endWord();
        }
        previous = c;
    }
    // The last word has no separator behind it, so its accents are settled here.
    endWord();
    return score;
}

// Equal numbers match without a look at the table, except 0, which is no encoding and matches
// nothing. Otherwise both must be in the table: 1101 and 1103 share "chinese-gb", while 101 and
// 105 differ.
bool VQEngineEncodings::sameFamily(quint64 a, quint64 b)
{
    if (a == b)
        return a != 0;
    const VQEngineEncodingInfo* first = info(a);
    const VQEngineEncodingInfo* second = info(b);
    return first && second && qstrcmp(first->family, second->family) == 0;
}
