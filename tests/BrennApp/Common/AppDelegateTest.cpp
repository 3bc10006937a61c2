/*
 * Checks that one delegate hands out the same container and the same stack at each call, and that
 * the shared password manager works on that very stack. The comparisons are by address, so an
 * equal copy would fail.
 */
#include "BrennApp/Shell/AppDelegate.h"
#include "BrennApp/Common/VQCoreDataStack.h"
#include "BrennApp/Common/VQManagedObjectContext.h"
#include "BrennApp/Common/VQPasswordManager.h"
#include "BrennApp/Common/VQPersistentContainer.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(AppDelegate, HandsOutOneStoreAndOneStackToThePasswordBook)
{
    // This must come before the delegate is made, while no application stack is set.
    EXPECT_EQ(VQCoreDataStack::applicationStack(), nullptr);
    AppDelegate delegate;
    EXPECT_EQ(AppDelegate::shared(), &delegate);
    VQPersistentContainer& container = delegate.persistentContainer();
    EXPECT_EQ(&container, &delegate.persistentContainer());
    EXPECT_EQ(container.name(), QStringLiteral("PasswordItems"));
    EXPECT_TRUE(container.isLoaded());
    EXPECT_EQ(container.storeFilePath(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/BrennApp/PasswordItems.sqlite"));
    EXPECT_EQ(&delegate.dataStack(), &delegate.dataStack());
    EXPECT_EQ(delegate.dataStack().persistentContainer().get(), &container);
    EXPECT_TRUE(container.viewContext()->automaticallyMergesChangesFromParent());

    EXPECT_EQ(VQPasswordManager::shared().stack(), &delegate.dataStack());
    VQPasswordManager::shared().insertCompressPasswordWithPassword(QStringLiteral("kept"));
    // The exact list needs a store without earlier compress passwords, so the test depends on a
    // fresh data folder.
    EXPECT_EQ(VQPasswordManager::shared().retrieveCompressPassword(),
              QStringList{QStringLiteral("kept")});
}
