// main() of every GoogleTest program: a private home, a headless application object
// (so that main-thread dispatch and the library's widgets work) and a UTF-8 LC_CTYPE.
#include "VQTestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    VQTest::prepareEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    VQTest::finishEnvironment();
    return RUN_ALL_TESTS();
}
