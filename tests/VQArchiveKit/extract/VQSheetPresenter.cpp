// The extraction tests answer the encoding question on the library's own sheet, opened
// at once as in a program without a queue of sheets.
#include "VQArchiveKit/VQArchiveKit.h"
#include "VQArchiveKit/ui/VQEncodingSheet.h"

#include <gtest/gtest.h>

namespace {

class SheetPresenter : public ::testing::Environment
{
public:
    void SetUp() override { VQArchiveKit::setEncodingPresenter(&VQEncodingSheet::present); }
    void TearDown() override { VQArchiveKit::setEncodingPresenter(nullptr); }
};

const ::testing::Environment* const kSheetPresenter =
    ::testing::AddGlobalTestEnvironment(new SheetPresenter);

} // namespace
