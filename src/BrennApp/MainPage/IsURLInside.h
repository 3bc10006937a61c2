// Whether one file URL lies strictly inside another, by their real locations: both are
// made absolute, cleaned and (where they exist) resolved through symbolic links, then
// compared component by component, letter case included.
#pragma once

#include <QUrl>

bool isURL(const QUrl& url, const QUrl& inside);
