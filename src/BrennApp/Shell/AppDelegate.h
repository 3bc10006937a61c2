// The application delegate: owns the password book's store and its one stack, made on
// first use and kept for the run, and hands them out to the rest of the application.
#pragma once

#include <QMutex>
#include <QObject>

#include <memory>

class VQCoreDataStack;
class VQPersistentContainer;

class AppDelegate : public QObject
{
    Q_OBJECT
public:
    /// Makes the delegate the provider of the application's password-book stack.
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    /// The delegate of the running application; null before one was made.
    static AppDelegate* shared();

    /// The store "PasswordItems", loaded when it is made. A store that does not load is
    /// reported; the password book then finds nothing and saves nothing.
    VQPersistentContainer& persistentContainer();
    /// The password book's stack over persistentContainer().
    VQCoreDataStack& dataStack();

private:
    QMutex m_mutex;
    std::shared_ptr<VQPersistentContainer> m_persistentContainer;
    std::unique_ptr<VQCoreDataStack> m_dataStack;
};
