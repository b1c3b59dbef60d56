#include <QApplication>

#include "app/error_reporting.h"
#include "app/ferrolin_application.h"
#include "runner/application_setup.h"
#include "runner/binary_messenger.h"
#include "runner/main_window.h"
#include "services/support/report_platform.h"
#include "services/support/settings_key_value_store.h"

int main(int argc, char** argv)
{
    ferrolin::FerrolinApplication app(argc, argv);
    ferrolin::setUpApplication();
    app.setProperty(ferrolin::kBuildNumberProperty, QStringLiteral(FERROLIN_BUILD_NUMBER));
    ferrolin::SettingsKeyValueStore preferences("Ferrolin", "Ferrolin");
    ferrolin::ErrorReporting errorReporting(preferences);
    errorReporting.start(ferrolin::reportingConfigPath());
    // Declared before the window so that the channels outlive it.
    ferrolin::BinaryMessenger messenger;
    ferrolin::MainWindow window(messenger);
    window.show();
    return QApplication::exec();
}
