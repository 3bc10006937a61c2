// The MD5 digest of a text's UTF-8 bytes as 32 lower-case hex digits; the password book
// keeps it beside each archive's name.
#pragma once

#include <QString>

QString md5(const QString& text);
