// The running instance's org.freedesktop.Application interface on the session bus: the
// desktop and later launches ask it to come forward or to open files and links.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class VQApplicationInstance;

class VQApplicationBusAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    /// Exported with the instance (its parent).
    explicit VQApplicationBusAdaptor(VQApplicationInstance* instance);

public slots:
    void Activate(const QVariantMap& platform_data);
    void Open(const QStringList& uris, const QVariantMap& platform_data);
    /// The application has no named actions: any action only brings it forward.
    void ActivateAction(const QString& action_name, const QVariantList& parameter,
                        const QVariantMap& platform_data);

private:
    VQApplicationInstance* m_instance;
};
