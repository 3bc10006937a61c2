/*
 * Serialises password reads and writes across threads; readers get their own copy.
 */
#include "VQLibArchivePassword.h"

QString VQLibArchivePassword::password() const
{
    QMutexLocker lock(&m_mutex);
    return m_password;
}

void VQLibArchivePassword::setPassword(const QString& password)
{
    QMutexLocker lock(&m_mutex);
    m_password = password;
}
