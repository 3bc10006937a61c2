// The thumbnailer's command line, as the desktop's thumbnailer entry gives it:
// "-s SIZE INPUT OUTPUT", SIZE a whole number of pixels, 1 or more.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct ThumbnailArguments
{
    int size = 0;
    QString input;
    QString output;

    /// The arguments after the program's name; none when they are not of that form.
    static std::optional<ThumbnailArguments> parse(const QStringList& arguments);
    static constexpr const char* usage = "usage: vqthumbnailextension -s SIZE INPUT OUTPUT";
};
