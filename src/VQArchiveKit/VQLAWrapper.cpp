/*
 * Supplies the answers of a delegate that overrides nothing (no password, carry on after an error)
 * and the wrapper's accessors for state shared between threads or objects: the encoding name sits
 * behind a mutex, the delegate beside a QPointer that notices its destruction.
 */
#include "VQLAWrapper.h"

#include <QObject>

QString VQLAWrapperDelegate::unpackerNeedPassword(VQLAWrapper*)
{
    return QString();
}

bool VQLAWrapperDelegate::unpackerContinueWithError(VQLAWrapper*)
{
    return true;
}

void VQLAWrapperDelegate::unpackerDidExtracted(VQLAWrapper*, qint32, qint32) { }

VQLAWrapper::VQLAWrapper() = default;
VQLAWrapper::~VQLAWrapper() = default;

VQLAWrapperDelegate* VQLAWrapper::delegate() const
{
    // A null guard alone is ambiguous: the flag separates a destroyed QObject from a delegate that
    // never was one.
    if (m_delegateIsObject && m_delegateGuard.isNull())
        return nullptr;
    return m_delegate;
}

void VQLAWrapper::setDelegate(VQLAWrapperDelegate* delegate)
{
    m_delegate = delegate;
    auto* object = dynamic_cast<QObject*>(delegate);
    m_delegateGuard = object;
    m_delegateIsObject = object != nullptr;
}

QString VQLAWrapper::currentTryOtherEncoding() const
{
    QMutexLocker lock(&m_encodingMutex);
    return m_currentTryOtherEncoding;
}

void VQLAWrapper::setCurrentTryOtherEncoding(const QString& name)
{
    QMutexLocker lock(&m_encodingMutex);
    m_currentTryOtherEncoding = name;
}

std::shared_ptr<VQLAWrapper> VQLAWrapper::sharedWrapper()
{
    return std::static_pointer_cast<VQLAWrapper>(shared_from_this());
}
