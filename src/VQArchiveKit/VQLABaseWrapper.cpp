/*
 * Keeps the password record behind a mutex and readies it for a run; the lock covers the pointer,
 * not the record's contents.
 */
#include "VQLABaseWrapper.h"

VQLABaseWrapper::~VQLABaseWrapper() = default;

VQLibArchivePasswordPtr VQLABaseWrapper::inputPwdStruct() const
{
    QMutexLocker lock(&m_recordMutex);
    return m_inputPwdStruct;
}

void VQLABaseWrapper::setInputPwdStruct(VQLibArchivePasswordPtr record)
{
    QMutexLocker lock(&m_recordMutex);
    m_inputPwdStruct = std::move(record);
}

void VQLABaseWrapper::resetPwdStruct(const QString& password)
{
    if (VQLibArchivePasswordPtr record = inputPwdStruct()) {
        if (!password.isEmpty()) {
            record->setIsCheckedPassword(true);
            record->setPassword(password);
        } else if (!record->isCheckedPassword()) {
            // With no new password, only a record marked as checked keeps its old one.
            record->setPassword(QString());
        }
        record->setPwdFailedBreak(false);
    }
    setIsStop(false);
}
