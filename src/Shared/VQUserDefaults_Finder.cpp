// The file manager's settings in the group's suite: the pending command and selection
// that the companion leaves for an application that was not running, and the switches
// that hide the companion's menu commands. They always go to the shared suite, whatever
// store they are called on, so both programs read them the same way.
#include "VQSharedIdentifiers.h"
#include "VQUserDefaults.h"

namespace {

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

bool readSwitch(const char* name)
{
    VQUserDefaults* suite = VQUserDefaults::sharedSuite();
    if (!suite)
        return false;
    const QVariant stored = suite->value(key(name));
    if (stored.typeId() == QMetaType::LongLong)
        return stored.toLongLong() != 0;
    return stored.typeId() == QMetaType::Bool && stored.toBool();
}

void writeSwitch(const char* name, bool hide)
{
    if (VQUserDefaults* suite = VQUserDefaults::sharedSuite())
        suite->setValue(key(name), hide);
}

} // namespace

std::optional<QList<QUrl>> VQUserDefaults::urlsFromStoredSelection(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<QUrl> urls;
    const QVariantList elements = stored.toList();
    urls.reserve(elements.size());
    for (const QVariant& element : elements) {
        // One bad element spoils the whole list: a part of a selection is not the user's
        // selection.
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        const QUrl url(element.toString(), QUrl::StrictMode);
        if (!url.isValid() || url.isEmpty())
            return std::nullopt;
        urls.append(url);
    }
    return urls;
}

QStringList VQUserDefaults::storedSelectionFromUrls(const QList<QUrl>& urls)
{
    QStringList texts;
    texts.reserve(urls.size());
    for (const QUrl& url : urls)
        texts.append(url.toString(QUrl::FullyEncoded));
    return texts;
}

std::optional<QList<QUrl>> VQUserDefaults::RightMouseSelectedUrls() const
{
    VQUserDefaults* suite = sharedSuite();
    if (!suite)
        return std::nullopt;
    return urlsFromStoredSelection(suite->value(key(VQShared::kRightMouseSelectedUrlsKey)));
}

void VQUserDefaults::setRightMouseSelectedUrls(const std::optional<QList<QUrl>>& urls)
{
    VQUserDefaults* suite = sharedSuite();
    if (!suite)
        return;
    suite->setValue(key(VQShared::kRightMouseSelectedUrlsKey),
                    urls ? QVariant(storedSelectionFromUrls(*urls)) : QVariant());
}

WormMessageAction VQUserDefaults::RightMouseAction() const
{
    VQUserDefaults* suite = sharedSuite();
    if (!suite)
        return WormMessageAction::extract;
    const QVariant stored = suite->value(key(VQShared::kRightMouseActionKey));
    return wormMessageActionOrExtract(stored.typeId() == QMetaType::LongLong ? stored.toLongLong()
                                                                             : 0);
}

void VQUserDefaults::setRightMouseAction(WormMessageAction action)
{
    if (VQUserDefaults* suite = sharedSuite())
        suite->setValue(key(VQShared::kRightMouseActionKey), qint64(action));
}

bool VQUserDefaults::hideActionExtract() const
{
    return readSwitch(VQShared::kHideActionExtractKey);
}

void VQUserDefaults::setHideActionExtract(bool hide)
{
    writeSwitch(VQShared::kHideActionExtractKey, hide);
}

bool VQUserDefaults::hideActionPreview() const
{
    return readSwitch(VQShared::kHideActionPreviewKey);
}

void VQUserDefaults::setHideActionPreview(bool hide)
{
    writeSwitch(VQShared::kHideActionPreviewKey, hide);
}

bool VQUserDefaults::hideActionCompress() const
{
    return readSwitch(VQShared::kHideActionCompressKey);
}

void VQUserDefaults::setHideActionCompress(bool hide)
{
    writeSwitch(VQShared::kHideActionCompressKey, hide);
}
