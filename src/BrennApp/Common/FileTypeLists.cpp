/*
 * Holds the fixed extension lists behind the type tests. Each list is built at the first call of
 * its method and then lives until the program ends, so callers may keep the returned reference.
 * Entries must be lower case and without a dot, because a lookup compares them exactly with an
 * extension that was lower-cased before.
 */
#include "FileTypeLists.h"

const QStringList& FileTypeLists::imageExtensions()
{
    static const QStringList list{"heic", "jpg", "jpeg", "bmp", "gif", "png", "tif", "tiff", "ico"};
    return list;
}

const QStringList& FileTypeLists::audioExtensions()
{
    static const QStringList list{"mp3", "m4a", "aac",  "flac", "alac",
                                  "ac3", "wav", "eac3", "aifc", "aiff"};
    return list;
}

const QStringList& FileTypeLists::videoExtensions()
{
    // One list serves both groups, so "ogg" and "opus" count as video here and are absent from
    // audioExtensions(). An extension added to both lists would pass both the audio and the video
    // test.
    static const QStringList list = [] {
        // Less common audio formats first, then the video formats.
        QStringList audioLike{"dts", "m3u", "a52", "oma", "spx", "mp1", "ogg", "xm",
                              "mod", "mp2", "mka", "m4p", "aif", "amr", "aob", "ape",
                              "axa", "it",  "m2a", "mlp", "mpa", "mpc", "oga", "opus",
                              "rmi", "s3m", "tta", "voc", "vqf", "wv",  "xa"};
        const QStringList video{
            "gxf",  "m2v",  "m4v",  "mpeg1", "mpeg2", "mts",  "mxf",   "ogm", "divx", "dv",
            "flv",  "m1v",  "m2t",  "m2ts",  "mkv",   "mov",  "mpeg4", "ts",  "tts",  "vlc",
            "vob",  "dat",  "bin",  "3g2",   "avi",   "mpeg", "mpg",   "3gp", "wmv",  "asf",
            "mp4",  "3gp2", "3gpp", "amv",   "axv",   "f4v",  "gvi",   "m2p", "mks",  "moov",
            "mp2v", "mpv",  "nsv",  "nuv",   "ogv",   "ogx",  "ps",    "qt",  "rec",  "rm",
            "rmvb", "tod",  "vro",  "webm",  "wm",    "wtv",  "xesc",  "wma"};
        return audioLike + video;
    }();
    return list;
}

const QStringList& FileTypeLists::documentExtensions()
{
    static const QStringList list{"doc",     "xls",   "ppt", "docx", "xlsx", "pptx",
                                  "numbers", "pages", "key", "rtf",  "csv",  "pdf"};
    return list;
}
