/*
 * Passes hand-made key events straight to performKeyEquivalent() with a shown line edit and checks
 * both its answer and the effect: Ctrl+C and Ctrl+A are carried out and answered with true,
 * Ctrl+Shift+C and Ctrl+B with false.
 */
#include "VQArchiveKit/ui/VQTextFieldShortcuts.h"

#include "support/VQTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

TEST(VQTextFieldShortcuts, CtrlLettersReachTheFocusedField)
{
    QLineEdit field;
    field.setText(QStringLiteral("secret words"));
    field.show();
    field.setFocus();
    field.selectAll();
    // Emptied first, so that the text found below can only come from this copy.
    QApplication::clipboard()->clear();

    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    EXPECT_TRUE(VQTextFieldShortcuts::performKeyEquivalent(&field, &copy));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("secret words"));

    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier,
                      QStringLiteral("C"));
    EXPECT_FALSE(VQTextFieldShortcuts::performKeyEquivalent(&field, &shifted));

    QKeyEvent other(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, QStringLiteral("b"));
    EXPECT_FALSE(VQTextFieldShortcuts::performKeyEquivalent(&field, &other));

    // The selection made above would otherwise satisfy the last check without the shortcut doing
    // anything.
    field.deselect();
    QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    EXPECT_TRUE(VQTextFieldShortcuts::performKeyEquivalent(&field, &all));
    EXPECT_EQ(field.selectedText(), QStringLiteral("secret words"));
}
