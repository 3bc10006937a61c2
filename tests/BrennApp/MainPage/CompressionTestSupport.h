// Helpers of the compression tests: the sheets of a main view controller, and readers that
// check a written zip with our own extraction and with 7-Zip (the keyring is the shared
// FakeSecretStore).
#pragma once

#include "BrennApp/MainPage/ConfirmCompressionViewController.h"
#include "BrennApp/MainPage/VQViewController.h"
#include "support/FakeSecretStore.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace CompressionTest {

/// The sheet of controller that is open now, waiting for it a little; null when none is.
ConfirmCompressionViewController* openSheet(VQViewController& controller);
/// The sheets of controller, open or waiting for their turn (finished ones are gone).
QList<ConfirmCompressionViewController*> sheets(VQViewController& controller);
/// Waits until a row stands for the written archive at path.
bool waitForArchiveRow(VQViewController& controller, const QString& path);
/// The row whose placeholder is for path, or -1.
int placeholderRow(VQViewController& controller, const QString& path);

/// The entry names of a zip as bsdtar lists them, sorted.
QStringList entriesOf(const QString& zip);
/// 7-Zip's test of the zip: its exit code. password absent: none is given.
int sevenZipTest(const QString& zip, const QString* password);
/// Extracts with the library's own extraction into target; true on success.
bool engineExtracts(const QString& zip, const QString& password, const QString& target);

} // namespace CompressionTest
