#include <gtest/gtest.h>

#include "app/ferrolin_application.h"
#include "utils/localization.h"

int main(int argc, char** argv)
{
    // Test discovery runs this binary outside ctest's environment too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The application class of the program, so that widget tests see its event-handler guard.
    ferrolin::FerrolinApplication app(argc, argv);
    // A missing text or argument fails the test that shows it instead of passing unnoticed.
    ferrolin::Localization::setStrict(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
