// The text encodings in which archive entry names are met, with stable numbers of our
// own, and the ICU conversions the engine makes with them. The wrappers show the table
// to the user (the encoding sheet) and hand the engine the ICU name of the choice.
#pragma once

#include "VQArchiveKit/VQArchiveKitExport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct VQEngineEncodingInfo
{
    /// Stable number; 0 means "no encoding".
    quint64 number;
    /// Name ICU opens a converter with.
    const char* icuName;
    /// Localization key of the name shown to people, and its English text.
    const char* nameKey;
    const char* englishName;
    /// Encodings of one family are variants of one another (detectors confuse them).
    const char* family;
};

class VQARCHIVEKIT_EXPORT VQEngineEncodings
{
public:
    static constexpr quint64 UTF8 = 1;
    static constexpr quint64 UTF16 = 10;
    static constexpr quint64 ShiftJIS = 1001;
    static constexpr quint64 GB18030 = 1101;

    /// Every encoding, UTF-16 included (it has no place among entry-name encodings).
    static const QList<VQEngineEncodingInfo>& table();
    static const VQEngineEncodingInfo* info(quint64 number);

    /// Our number for an encoding name (ICU aliases and detector labels understood);
    /// 0 when the name is not in the table.
    static quint64 encodingForName(const QString& name);
    /// The ICU name of a number; a null text for 0 and unknown numbers.
    static QString nameForEncoding(quint64 number);
    /// The name people read: the application's text for the key, else English.
    static QString localizedName(quint64 number);

    /// Whether ICU can open a converter for the name.
    static bool isKnownName(const QString& icuName);
    /// Decodes the bytes; with strict, any byte sequence the encoding does not map
    /// fails (nullopt); otherwise such bytes become U+FFFD.
    static std::optional<QString> decode(const QByteArray& bytes, const QString& icuName,
                                         bool strict);
    /// Encodes text; nullopt when a character has no form in the encoding.
    static std::optional<QByteArray> encode(const QString& text, const QString& icuName);
    static bool isValidUtf8(const QByteArray& bytes);
    /// The bytes as UTF-8 where they are valid UTF-8, every other byte as "%XX": a
    /// lossless text for a name that no encoding reads.
    static QString escapedUtf8(const QByteArray& bytes);
    static bool sameFamily(quint64 a, quint64 b);
    /// One byte per character (the European and Middle Eastern encodings of the table).
    static bool isSingleByte(quint64 number) { return number >= 100 && number < 1000; }
    /// How much a decoded name looks like text people write: letters of one script in a
    /// word score, symbols, controls and odd mixes cost. Compares the readings of one
    /// name in several encodings; the number means nothing on its own.
    static int plausibility(const QString& decoded);
};
