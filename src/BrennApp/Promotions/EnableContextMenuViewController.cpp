/*
 * Runs the set-up of the file-manager menus from one button and reports its outcome on the page. A
 * press marks the page as busy and hands a callback to VQFileManagerMenus::install(). That
 * callback makes the page ready again, turns the result into text through describeSetUp() or the
 * error message, and then emits setUpEnded(). The busy flag and the button's enabled state change
 * together, so the callback has to run before another set-up can start.
 */
#include "EnableContextMenuViewController.h"

#include "VQTutorialPage.h"

#include "BrennApp/Common/StringLocalized.h"
#include "BrennApp/Common/VQFileManagerMenus.h"

#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

namespace {

// How the companion names the file managers, and how people know them.
QString displayName(const QString& fileManager)
{
    // Matched without regard to case, so "Nemo" and "nemo" both give "Nemo". A name outside this
    // table is shown exactly as it came.
    static const QList<std::pair<QString, QString>> known{
        {QStringLiteral("dolphin"), QStringLiteral("Dolphin")},
        {QStringLiteral("nautilus"), QStringLiteral("Nautilus")},
        {QStringLiteral("nemo"), QStringLiteral("Nemo")},
        {QStringLiteral("caja"), QStringLiteral("Caja")},
    };
    for (const auto& [name, shown] : known) {
        if (fileManager.compare(name, Qt::CaseInsensitive) == 0)
            return shown;
    }
    return fileManager;
}

} // namespace

EnableContextMenuViewController::EnableContextMenuViewController(VQFileManagerMenus& menus,
                                                                 QWidget* parent)
    : QWidget(parent)
    , m_menus(menus)
    , m_titleTextField(new QLabel(this))
    , m_contentTextField(new QLabel(this))
    , m_enableBtn(new QPushButton(this))
    , m_resultTextField(new QLabel(this))
{
    m_titleTextField->setText(localized("Welcome.MenuContext.title"));
    m_contentTextField->setText(localized("Welcome.MenuContext.content"));
    m_enableBtn->setText(localized("Welcome.MenuContext.btn"));
    m_enableBtn->setObjectName(QStringLiteral("enableBtn"));
    m_resultTextField->setObjectName(QStringLiteral("resultTextField"));
    VQTutorialPage::layOut(this,
                           VQTutorialPage::themedIcon("system-file-manager", QStyle::SP_DirIcon),
                           m_titleTextField, m_contentTextField, m_enableBtn, m_resultTextField);
    // Selectable, so that the user can copy an error text from the page.
    m_resultTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_resultTextField->hide();
    connect(m_enableBtn, &QPushButton::clicked, this,
            &EnableContextMenuViewController::openExtensionSettings);
}

QString EnableContextMenuViewController::describeSetUp(const QStringList& fileManagers)
{
    if (fileManagers.isEmpty())
        return localized("Welcome.MenuContext.noFileManager");
    QStringList names;
    for (const QString& fileManager : fileManagers)
        names.append(displayName(fileManager));
    // The names are joined by the rules of the user's locale: "nemo" and "caja" become "Nemo and
    // Caja" in English, which then fills the placeholder of the message.
    QString text = localized("Welcome.MenuContext.done").arg(QLocale().createSeparatedList(names));
    // Nautilus loads its extensions only at its start, and only through python3-nautilus.
    if (fileManagers.contains(QStringLiteral("nautilus"), Qt::CaseInsensitive))
        text += QLatin1Char('\n') + localized("Welcome.MenuContext.nautilus");
    return text;
}

void EnableContextMenuViewController::openExtensionSettings()
{
    // The disabled button stops clicks only; this flag also stops direct calls to this public
    // method.
    if (m_settingUp)
        return;
    // The busy state is complete before install() is called, so a callback that ran at once would
    // still leave the page ready.
    m_settingUp = true;
    m_enableBtn->setEnabled(false);
    m_resultTextField->setText(localized("Welcome.MenuContext.working"));
    m_resultTextField->show();
    // The page can be destroyed before the set-up ends. The guarded pointer is then null, and the
    // callback returns before it touches any member through this.
    m_menus.install([this, alive = QPointer<EnableContextMenuViewController>(this)](
                        const VQFileManagerMenusResult& result) {
        if (!alive)
            return;
        m_settingUp = false;
        m_enableBtn->setEnabled(true);
        // Disabling the button took the keyboard focus away from it.
        if (isVisible())
            m_enableBtn->setFocus(Qt::OtherFocusReason);
        m_resultTextField->setText(result.ok
                                       ? describeSetUp(result.fileManagers)
                                       : localized("Welcome.MenuContext.failed").arg(result.error));
        // Emitted last, so receivers find isSettingUp() false and the outcome already on the page.
        emit setUpEnded(result.ok);
    });
}
