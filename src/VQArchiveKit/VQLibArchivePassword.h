// The password record of one extraction run, shared between the wrapper, the engine
// thread that fills it and the caller that reads it after the completion.
#pragma once

#include "VQArchiveKitExport.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

class VQARCHIVEKIT_EXPORT VQLibArchivePassword
{
public:
    bool isCheckedPassword() const { return m_isCheckedPassword; }
    void setIsCheckedPassword(bool value) { m_isCheckedPassword = value; }

    bool pwdFailedBreak() const { return m_pwdFailedBreak; }
    void setPwdFailedBreak(bool value) { m_pwdFailedBreak = value; }

    /// The run's password; a null text when there is none.
    QString password() const;
    void setPassword(const QString& password);

    quint64 selected_encoding() const { return m_selectedEncoding; }
    void setSelected_encoding(quint64 value) { m_selectedEncoding = value; }

private:
    std::atomic<bool> m_isCheckedPassword{false};
    std::atomic<bool> m_pwdFailedBreak{false};
    std::atomic<quint64> m_selectedEncoding{0};
    mutable QMutex m_mutex;
    QString m_password;
};

using VQLibArchivePasswordPtr = std::shared_ptr<VQLibArchivePassword>;
