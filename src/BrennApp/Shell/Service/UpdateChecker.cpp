/*
 * Asks the service for the newest version and turns whatever comes back into one answer, which the
 * start-up prompt or the menu's result then acts on. Both entries go through checkForUpdate, whose
 * callback has readAnswer interpret the reply, prints the line that may come with it and hands on
 * the answer. Failures become ordinary answers with a message, so the callers have no separate
 * error path. The start-up side drops such answers silently, while the menu side shows them.
 */
#include "UpdateChecker.h"

#include "BrennApp/Common/VQAnalytics.h"
#include "BrennApp/Common/VQSheetQueue.h"
#include "BrennApp/Common/VQStringTables.h"
#include "BrennApp/Common/VQUtil.h"
#include "Shared/VQUserDefaults.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

const QString kFailurePrefix = QStringLiteral("Failed to check update: ");

// An integral JSON number, as the service writes its codes.
std::optional<qint64> codeOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 1e15 lies below 2^53, so a whole number that passes is held exactly and the cast cannot
    // overflow. A fraction such as 0.5 gives no code.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 1e15)
        return std::nullopt;
    return qint64(number);
}

// The answer may be any JSON value, not only an object or an array, which is all that
// QJsonDocument reads: wrapped in an array, a lone value reads as its one element.
std::optional<QJsonValue> readJson(const QByteArray& body, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &parseError);
    // The element count catches what the brackets let through: an empty body becomes [], which
    // parses but holds nothing, and a body of 1,2 becomes an array of two.
    if (parseError.error != QJsonParseError::NoError || document.array().size() != 1) {
        *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                              : QStringLiteral("no JSON value");
        return std::nullopt;
    }
    return document.array().first();
}

QMessageBox* informationalAlert(QWidget* window, const QString& text, const char* name)
{
    auto* box = new QMessageBox(window);
    box->setObjectName(QString::fromLatin1(name));
    box->setIcon(QMessageBox::Information);
    // The text holds what the service sent; it is never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setWindowTitle(QCoreApplication::applicationName());
    // The box deletes itself once closed, so a caller must not delete it or keep a plain pointer
    // to it afterwards.
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (window)
        box->setWindowModality(Qt::WindowModal);
    return box;
}

void printLine(const QString& line)
{
    if (line.isEmpty())
        return;
    std::fprintf(stdout, "%s\n", qPrintable(line));
    // Output to a pipe or a file is usually buffered in blocks; without the flush the line could
    // appear much later.
    std::fflush(stdout);
}

} // namespace

UpdateChecker::UpdateChecker(VQServiceClient& client, QString appId, QString currentVersion,
                             QUrl downloadPage, bool enabled, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_appId(std::move(appId))
    , m_currentVersion(std::move(currentVersion))
    , m_downloadPage(std::move(downloadPage))
    , m_enabled(enabled)
{ }

UpdateChecker& UpdateChecker::shared()
{
    // Made once and never deleted. The first call may come from another thread, so the object is
    // moved to the application's thread, where its replies and alerts are then handled.
    static UpdateChecker* const checker = [] {
        auto* made = new UpdateChecker(
            VQServiceClient::shared(), QStringLiteral(BRENN_STORE_APP_ID), bundleVersion(),
            QUrl(QStringLiteral(BRENN_DOWNLOAD_PAGE_URL)), BRENN_UPDATE_CHECK != 0);
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *checker;
}

bool UpdateChecker::isEnabled() const
{
    return m_enabled && m_client.hasService();
}

QString UpdateChecker::bundleVersion()
{
    return VQUtil::appVersion().value_or(QStringLiteral("1.0"));
}

void UpdateChecker::checkForUpdate(std::function<void(const UpdateAnswer& answer)> completion)
{
    // Both the real reply and the stand-alone one for disabled checks pass through this function,
    // so a disabled check prints its line and answers just like a failed request.
    auto answer = [completion = std::move(completion)](const VQServiceReply& reply) {
        const Reading reading = readAnswer(reply);
        printLine(reading.printedLine);
        if (completion)
            completion(reading.answer);
    };
    if (!m_enabled) {
        // Queued rather than called directly, so completion does not run before checkForUpdate has
        // returned, even when no request is made.
        QMetaObject::invokeMethod(
            this,
            [answer] {
                VQServiceReply off;
                off.errorDescription = QStringLiteral("update checks are turned off");
                answer(off);
            },
            Qt::QueuedConnection);
        return;
    }
    m_client.get(
        QString::fromLatin1(versionPath),
        {{QStringLiteral("appid"), m_appId}, {QStringLiteral("version"), m_currentVersion}}, this,
        answer);
}

void UpdateChecker::checkAtStartup(QWidget* window)
{
    if (!isEnabled())
        return;
    // The window may be destroyed while the request is under way. The QPointer then reads as null
    // and the alert opens without a parent, where a plain pointer would dangle.
    checkForUpdate([this, window = QPointer<QWidget>(window)](const UpdateAnswer& answer) {
        promptForUpdate(answer, window);
    });
}

void UpdateChecker::checkFromMenu(QWidget* window)
{
    VQAnalytics::trackEvent(QStringLiteral("Update_Action"),
                            {{QStringLiteral("action"), QStringLiteral("checkUpdate")}});
    checkForUpdate([this, window = QPointer<QWidget>(window)](const UpdateAnswer& answer) {
        showUpdateResult(answer, window);
    });
}

void UpdateChecker::promptForUpdate(const UpdateAnswer& answer, QWidget* window)
{
    // Without a version text there is nothing to name in the prompt or to store as ignored, so the
    // start-up check stays silent even though a newer version exists.
    if (!answer.newVersionAvailable || !answer.text)
        return;
    const QString version = *answer.text;
    const QVariant ignored =
        VQUtil::standardDefaults().value(QString::fromLatin1(ignoreVersionKey));
    // Only the exact text is silenced: with "1.2.3" ignored, "1.2.4" still asks. The type test
    // keeps a stored number 1.2 from counting as the version "1.2", which toString alone would
    // allow.
    if (ignored.typeId() == QMetaType::QString && ignored.toString() == version)
        return;

    QMessageBox* box = informationalAlert(
        window, version + QStringLiteral(": ") + systemText(newVersionKey), "updatePrompt");
    QPushButton* upgrade = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* ignore = box->addButton(systemText(ignoreCurrentKey), QMessageBox::ActionRole);
    // Escape and closing the alert take neither choice, so the next start asks again. A
    // message box closes by keyboard only through an escape button: this one is unseen.
    QPushButton* later = box->addButton(QMessageBox::Cancel);
    later->hide();
    box->setEscapeButton(later);
    box->setDefaultButton(upgrade);
    connect(box, &QMessageBox::finished, this, [this, box, upgrade, ignore, version] {
        // The clicked button is compared because the result code of a message box with custom
        // buttons does not reliably tell them apart. The hidden button matches neither branch, so
        // nothing is stored or opened.
        if (box->clickedButton() == upgrade) {
            VQAnalytics::trackEvent(QStringLiteral("Upgrade_Action"),
                                    {{QStringLiteral("action"), QStringLiteral("upgrade")}});
            QDesktopServices::openUrl(m_downloadPage);
        } else if (box->clickedButton() == ignore) {
            VQAnalytics::trackEvent(QStringLiteral("Upgrade_Action"),
                                    {{QStringLiteral("action"), QStringLiteral("ignore")}});
            VQUtil::set(version, QString::fromLatin1(ignoreVersionKey));
        }
    });
    VQSheetQueue::present(window, box);
}

void UpdateChecker::showUpdateResult(const UpdateAnswer& answer, QWidget* window)
{
    // Tested before the text is looked at: the page opens even when the service named no version
    // that can be shown.
    if (answer.newVersionAvailable) {
        QDesktopServices::openUrl(m_downloadPage);
        return;
    }
    QMessageBox* box =
        informationalAlert(window, answer.text.value_or(QStringLiteral("error")), "updateResult");
    box->setDefaultButton(box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    VQSheetQueue::present(window, box);
}

UpdateChecker::Reading UpdateChecker::readAnswer(const VQServiceReply& reply)
{
    const UpdateAnswer networkError{false, systemText(networkErrorKey)};
    if (!reply.ok)
        return {networkError, kFailurePrefix + reply.errorDescription};
    QString error;
    const std::optional<QJsonValue> json = readJson(reply.body, &error);
    if (!json)
        return {networkError, kFailurePrefix + error};
    // For JSON that is not an object toObject gives an empty one, and code stays empty, so a bare
    // number or an array ends as "empty data" below.
    const QJsonObject object = json->toObject();
    const std::optional<qint64> code =
        json->isObject() ? codeOf(object.value(QLatin1String("code"))) : std::nullopt;
    if (!code)
        return {networkError, kFailurePrefix + QStringLiteral("empty data")};
    // Any code but 0 counts as no newer version, negative ones included, and prints nothing.
    if (*code != 0)
        return {{false, systemText(alreadyLatestKey)}, QString()};
    // A missing or mistyped step in this chain gives an empty object or an undefined value, so it
    // needs no checks between. With code 0, "2.1.0" gives an answer carrying that text; "2.1.0
    // beta" fails on its space and gives a new version without text.
    const QJsonValue latest =
        object.value(QLatin1String("data")).toObject().value(QLatin1String("lastest_version"));
    if (latest.isString() && isShowableVersion(latest.toString()))
        return {{true, latest.toString()}, QString()};
    return {{true, std::nullopt}, QString()};
}

QString UpdateChecker::systemText(const char* key)
{
    const QString name = QString::fromLatin1(key);
    // The fallback works key by key, so one text missing from a language appears in English while
    // its others stay translated.
    if (const auto text = VQStringTables::text(VQUtil::preferredLanguage(), name))
        return *text;
    return VQStringTables::text(QStringLiteral("en"), name).value_or(name);
}

bool UpdateChecker::isShowableVersion(const QString& version)
{
    // \z matches only at the very end, whereas $ would also accept a trailing line break, as in
    // "2.0" followed by a newline.
    static const QRegularExpression showable(QStringLiteral("\\A[0-9A-Za-z.+-]{1,32}\\z"));
    return showable.match(version).hasMatch();
}
