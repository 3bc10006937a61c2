/*
 * Pins down what a shared VQLAWrapper keeps and what it drops: its state when new, what
 * resetPwdStruct() clears, and how long it holds on to its delegate. The password lives in a
 * separate VQLibArchivePassword record that test and wrapper share by pointer, so a reset made
 * through the wrapper is seen through the test's own pointer. The last tests cover the delegate's
 * default answers and its deletion while the wrapper still lives.
 */
#include "VQArchiveKit/VQLAWrapper.h"
#include "VQArchiveKit/engine/VQEngineError.h"

#include <QObject>

#include <gtest/gtest.h>

TEST(VQLABaseWrapper, NewWrapperHasNoStateSet)
{
    auto wrapper = std::make_shared<VQLAWrapper>();
    EXPECT_FALSE(wrapper->isStop());
    EXPECT_FALSE(wrapper->isCancel());
    EXPECT_FALSE(wrapper->isTry());
    EXPECT_FALSE(wrapper->showContinueAlert());
    EXPECT_EQ(wrapper->parseError(), VQEngineError::None);
    EXPECT_EQ(wrapper->extractError(), VQEngineError::None);
    EXPECT_EQ(wrapper->selected_encoding(), 0u);
    EXPECT_EQ(wrapper->inputPwdStruct(), nullptr);
    EXPECT_EQ(wrapper->delegate(), nullptr);
}

TEST(VQLABaseWrapper, ResetKeepsAnEarlierPasswordWhenGivenNone)
{
    auto wrapper = std::make_shared<VQLAWrapper>();
    auto record = std::make_shared<VQLibArchivePassword>();
    wrapper->setInputPwdStruct(record);
    record->setIsCheckedPassword(true);
    record->setPassword(QStringLiteral("asked"));

    // A null string means no new password: the checked flag and "asked" both stay. The later call
    // with "given" overwrites the password in the same record.
    wrapper->resetPwdStruct(QString());
    EXPECT_TRUE(record->isCheckedPassword());
    EXPECT_EQ(record->password(), QStringLiteral("asked"));
    EXPECT_EQ(wrapper->inputPwdStruct(), record) << "the record is worked on in place";

    wrapper->resetPwdStruct(QStringLiteral("given"));
    EXPECT_EQ(record->password(), QStringLiteral("given"));
}

TEST(VQLABaseWrapper, ResetClearsStopAndWrongPasswordButNotCancel)
{
    auto wrapper = std::make_shared<VQLAWrapper>();
    auto record = std::make_shared<VQLibArchivePassword>();
    wrapper->setInputPwdStruct(record);
    wrapper->setIsStop(true);
    wrapper->setIsCancel(true);
    wrapper->setShowContinueAlert(true);
    // Nonzero, so that a kept value can be told from the 0 a new wrapper starts with.
    wrapper->setSelected_encoding(0x0631);
    record->setPwdFailedBreak(true);

    wrapper->resetPwdStruct(QString());
    EXPECT_FALSE(wrapper->isStop());
    EXPECT_FALSE(record->pwdFailedBreak());
    EXPECT_FALSE(record->isCheckedPassword());
    EXPECT_TRUE(record->password().isNull());
    EXPECT_TRUE(wrapper->isCancel());
    EXPECT_TRUE(wrapper->showContinueAlert());
    EXPECT_EQ(wrapper->selected_encoding(), 0x0631u);
}

TEST(VQLABaseWrapper, ResetWithoutRecordStillClearsStop)
{
    auto wrapper = std::make_shared<VQLAWrapper>();
    wrapper->setIsStop(true);
    // With no record there is nowhere to put "x"; the call must neither need a record nor create
    // one.
    wrapper->resetPwdStruct(QStringLiteral("x"));
    EXPECT_FALSE(wrapper->isStop());
    EXPECT_EQ(wrapper->inputPwdStruct(), nullptr);
}

namespace {
class ObjectDelegate : public QObject, public VQLAWrapperDelegate
{ };
} // namespace

TEST(VQLAWrapperDelegate, DefaultsAnswerAsAMissingOperation)
{
    VQLAWrapperDelegate delegate;
    EXPECT_TRUE(delegate.unpackerNeedPassword(nullptr).isEmpty());
    EXPECT_TRUE(delegate.unpackerContinueWithError(nullptr));
}

TEST(VQLAWrapperDelegate, QObjectDelegateIsHeldWeakly)
{
    auto wrapper = std::make_shared<VQLAWrapper>();
    auto* delegate = new ObjectDelegate;
    wrapper->setDelegate(delegate);
    EXPECT_EQ(wrapper->delegate(), delegate);
    // Nobody tells the wrapper about this, so delegate() has to turn null by itself instead of
    // returning a dangling pointer.
    delete delegate;
    EXPECT_EQ(wrapper->delegate(), nullptr);
}
