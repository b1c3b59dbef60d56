#include <gtest/gtest.h>

#include "app/ferrolin_application.h"

int main(int argc, char** argv)
{
    // Test discovery runs this binary outside ctest's environment too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The application class of the program, so that widget tests see its event-handler guard.
    ferrolin::FerrolinApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
