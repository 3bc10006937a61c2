/*
 * Carries one promotion check from the user's language to a shown window through a chain of
 * asynchronous steps. checkPromotion() picks the address, loadPromotion() fetches the document,
 * documentArrived() judges it, loadIcon() fetches the picture and presentPromotion() shows the
 * window and records the id. m_checking is set when the chain starts and cleared in finish(), so
 * each branch of a started check has to reach finish() once, or later checks would answer busy.
 * The ids already shown are kept in the user defaults, not in this object.
 */
#include "StartupPromotionManager.h"

#include "PromotionDownload.h"
#include "StartUpPromotionWindowController.h"

#include "BrennApp/Common/VQUtil.h"
#include "BrennApp/Promotions/VQPromotionLinks.h"
#include "Shared/VQUserDefaults.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QLocale>
#include <QNetworkAccessManager>

namespace StartUpPromotion {

namespace {

const QString kHans = QStringLiteral("promotion-zh-Hans.json");
const QString kHant = QStringLiteral("promotion-zh-Hant.json");
const QString kEnglish = QStringLiteral("promotion-en.json");

} // namespace

StartupPromotionManager::Configuration StartupPromotionManager::Configuration::fromBuild()
{
    Configuration configuration;
    QString base = VQPromotionLinks::current().serviceBase;
    // Trailing slashes are removed so that exactly one stands before "promotion/", however many
    // the base ends with. A base of slashes alone becomes empty, which leaves remoteUrl empty and
    // means no service.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!base.isEmpty())
        configuration.remoteUrl = base + QStringLiteral("/promotion/");
    return configuration;
}

StartupPromotionManager::StartupPromotionManager(Configuration configuration, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_manager(m_configuration.manager)
{ }

StartupPromotionManager::~StartupPromotionManager()
{
    // The window is made without a parent, so it has to be deleted here. The pointer is null if
    // the window was never made or has already gone, and deleting null does nothing.
    delete m_startUpPromotionWC.data();
}

StartupPromotionManager& StartupPromotionManager::shared()
{
    // The application object becomes the parent and deletes the manager with itself, so the first
    // call needs that object to exist and no call may come after its end.
    static StartupPromotionManager* const manager =
        new StartupPromotionManager(Configuration::fromBuild(), QCoreApplication::instance());
    return *manager;
}

StartUpPromotionWindowController* StartupPromotionManager::startUpPromotionWC()
{
    if (!m_startUpPromotionWC)
        m_startUpPromotionWC = new StartUpPromotionWindowController;
    return m_startUpPromotionWC;
}

// A script named in the tag decides first, so "zh-Hans-CN" needs no locale lookup. For "zh_TW" the
// two section() calls leave "zh", and the locale's script then gives the Traditional document. Any
// other primary language, or an empty tag, gets the English one.
QString StartupPromotionManager::documentNameForLanguage(const QString& language)
{
    if (language.contains(QLatin1String("Hans")))
        return kHans;
    if (language.contains(QLatin1String("Hant")))
        return kHant;
    // Linux locales name a region, not a script (zh_CN, zh_TW, zh_HK): the region's
    // usual script decides, so Chinese readers never get the English document.
    const QString primary =
        language.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    if (primary.compare(QLatin1String("zh"), Qt::CaseInsensitive) != 0)
        return kEnglish;
    return QLocale(language).script() == QLocale::TraditionalHanScript ? kHant : kHans;
}

QString StartupPromotionManager::firstPreferredLanguage() const
{
    if (!m_configuration.preferredLanguages.isEmpty())
        return m_configuration.preferredLanguages.first();
    // An empty system list gives an empty string here, which leads to the English document.
    return QLocale::system().uiLanguages().value(0);
}

QStringList StartupPromotionManager::history()
{
    return VQUtil::standardDefaults()
        .stringList(QString::fromLatin1(historyPromotionKey))
        .value_or(QStringList());
}

void StartupPromotionManager::checkPromotion()
{
    if (m_checking) {
        // Queued, so that checkEnded() comes after this call has returned, as it does for a check
        // that downloads. m_checking stays as it is, because it belongs to the check still
        // running.
        QMetaObject::invokeMethod(
            this, [this] { emit checkEnded(Outcome::busy); }, Qt::QueuedConnection);
        return;
    }
    // Strict parsing leaves a malformed address invalid instead of repairing it.
    const QUrl url(m_configuration.remoteUrl + documentNameForLanguage(firstPreferredLanguage()),
                   QUrl::StrictMode);
    // The promotions come from our own service only, and only over https.
    if (m_configuration.remoteUrl.isEmpty() || !VQPromotionLinks::isWebURL(url) ||
        url.scheme() != QLatin1String("https")) {
        QMetaObject::invokeMethod(
            this, [this] { emit checkEnded(Outcome::noService); }, Qt::QueuedConnection);
        return;
    }
    // Set only once the address has passed, because the endings above do not go through finish()
    // and would leave it set.
    m_checking = true;
    loadPromotion(url);
}

void StartupPromotionManager::loadPromotion(const QUrl& url)
{
    // Made on the first fetch and kept. loadIcon() uses m_manager without a test and relies on
    // this step having run before it.
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    // Passing this as the context keeps the completion from running after the manager is
    // destroyed.
    PromotionDownload::start(*m_manager, url, m_configuration.tls,
                             {m_configuration.maxDocumentBytes, m_configuration.timeoutMs}, this,
                             [this](const PromotionDownloadResult& result) {
                                 if (!result.ok)
                                     finish(Outcome::unreachable);
                                 else
                                     documentArrived(result.body);
                             });
}

// The order of the tests decides which outcome is reported: a promotion already shown that is now
// switched off ends as alreadyShown, not disabled. Title, description and button text are not
// required. The later steps read the id and the icon without testing them, so those tests must
// stay ahead of loadIcon().
void StartupPromotionManager::documentArrived(const QByteArray& document)
{
    const std::optional<PromotionContent> content = PromotionContent::decode(document);
    if (!content)
        return finish(Outcome::unreadable);
    if (!content->promotion_id)
        return finish(Outcome::noId);
    if (history().contains(*content->promotion_id))
        return finish(Outcome::alreadyShown);
    if (!content->enable || !content->bundle_url || !content->bundle_id_list || !content->icon)
        return finish(Outcome::incomplete);
    if (!*content->enable)
        return finish(Outcome::disabled);
    // One installed edition is enough to stop the promotion; an empty list stops nothing.
    for (const QString& id : std::as_const(*content->bundle_id_list)) {
        if (VQUtil::appURL(id))
            return finish(Outcome::installed);
    }
    loadIcon(*content);
}

void StartupPromotionManager::loadIcon(const PromotionContent& content)
{
    const std::optional<QUrl> icon = VQPromotionLinks::webURL(*content.icon);
    if (!icon)
        return finish(Outcome::noIcon);
    // The completion holds its own copy of content, because the caller's object is gone by the
    // time the icon arrives.
    PromotionDownload::start(*m_manager, *icon, m_configuration.tls,
                             {m_configuration.maxIconBytes, m_configuration.timeoutMs}, this,
                             [this, content](const PromotionDownloadResult& result) {
                                 const QImage image = result.ok ? readIcon(result.body) : QImage();
                                 if (image.isNull())
                                     return finish(Outcome::noIcon);
                                 presentPromotion(content, image);
                                 finish(Outcome::shown);
                             });
}

QImage StartupPromotionManager::readIcon(const QByteArray& bytes) const
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the header, before any pixel is decoded: a small file can
    // claim a huge picture.
    const QSize size = reader.size();
    const QSize limit = m_configuration.maxIconSize;
    // With a limit of 1024 by 1024, an image of exactly that size passes and one of 1025 by 10
    // does not. A format that cannot tell its size beforehand is refused as well.
    if (!size.isValid() || size.width() > limit.width() || size.height() > limit.height())
        return QImage();
    QImage image = reader.read();
    // The decoded picture is measured too, in case it differs from the announced size. A failed
    // read gives a null image, which passes here and becomes noIcon in loadIcon().
    if (image.width() > limit.width() || image.height() > limit.height())
        return QImage();
    return image;
}

void StartupPromotionManager::presentPromotion(const PromotionContent& content, const QImage& icon)
{
    StartUpPromotionWindowController* window = startUpPromotionWC();
    // Missing texts are assigned as well, because the window is reused and would otherwise keep
    // those of an earlier promotion.
    window->promotionTitleString = content.title;
    window->promotionDescString = content.description;
    window->btnTextString = content.btn_text;
    window->promotionIcon = icon;
    window->downloadUrl = VQPromotionLinks::webURL(content.bundle_url.value_or(QString()));
    window->showWindow();

    // Read again here: the history may have grown since the document was judged.
    QStringList shown = history();
    if (!shown.contains(*content.promotion_id))
        shown.append(*content.promotion_id);
    VQUtil::set(shown, QString::fromLatin1(historyPromotionKey));
}

void StartupPromotionManager::finish(Outcome outcome)
{
    // Cleared before the signal, so a slot that calls checkPromotion() directly starts a new check
    // instead of getting busy.
    m_checking = false;
    emit checkEnded(outcome);
}

} // namespace StartUpPromotion
