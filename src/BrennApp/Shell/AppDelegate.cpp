#include "AppDelegate.h"

#include "BrennApp/Common/VQCoreDataStack.h"
#include "BrennApp/Common/VQManagedObjectContext.h"
#include "BrennApp/Common/VQPersistentContainer.h"

#include <cstdio>

namespace {
AppDelegate* current = nullptr;
}

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
    current = this;
    VQCoreDataStack::setApplicationStackProvider([this] { return &dataStack(); });
}

AppDelegate::~AppDelegate()
{
    if (current == this) {
        current = nullptr;
        VQCoreDataStack::setApplicationStackProvider(nullptr);
    }
}

AppDelegate* AppDelegate::shared()
{
    return current;
}

VQPersistentContainer& AppDelegate::persistentContainer()
{
    QMutexLocker lock(&m_mutex);
    if (!m_persistentContainer) {
        m_persistentContainer =
            std::make_shared<VQPersistentContainer>(VQManagedObjectModel::passwordItems());
        if (!m_persistentContainer->loadPersistentStores()) {
            std::fprintf(stderr, "Unresolved error %s, {path = \"%s\"}\n",
                         qPrintable(m_persistentContainer->loadError()),
                         qPrintable(m_persistentContainer->storeFilePath()));
        }
    }
    return *m_persistentContainer;
}

VQCoreDataStack& AppDelegate::dataStack()
{
    // persistentContainer() takes the same lock; take the container first.
    VQPersistentContainer& container = persistentContainer();
    QMutexLocker lock(&m_mutex);
    if (!m_dataStack) {
        m_dataStack = std::make_unique<VQCoreDataStack>(m_persistentContainer);
        container.viewContext()->setAutomaticallyMergesChangesFromParent(true);
    }
    return *m_dataStack;
}
