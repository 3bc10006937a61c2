// Interface texts: a key such as "VQFooterViewController.footer.button.extract" looked up
// in the string table of the current interface language at each call (or, for the few
// texts that follow the system, of the system's language).
#pragma once

#include <QString>

/// The key's text in the current language; English, then the key itself, where missing.
QString localized(const QString& key);
QString localized(const char* key);

/// The key's text in the system's language (not the one chosen in the application), for
/// the few texts that follow the system; fallback (the key when empty) where missing.
QString systemLocalized(const QString& key, const QString& fallback = QString());

/// Hands the lookup to the archive library, whose texts then come from the same tables.
/// Every program that shows the library's texts calls it once at start.
void installLocalizer();
