#include <QApplication>

#include "app/error_reporting.h"
#include "app/ferrolin_application.h"
#include "runner/binary_messenger.h"
#include "runner/main_window.h"
#include "services/support/report_platform.h"
#include "services/support/settings_key_value_store.h"

int main(int argc, char** argv)
{
    ferrolin::FerrolinApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrolin"));
    QApplication::setOrganizationName(QStringLiteral("Ferrolin"));
    QApplication::setApplicationVersion(QStringLiteral(FERROLIN_VERSION));
    app.setProperty(ferrolin::kBuildNumberProperty, QStringLiteral(FERROLIN_BUILD_NUMBER));
    // The process lives as long as its window.
    QApplication::setQuitOnLastWindowClosed(true);
    ferrolin::SettingsKeyValueStore preferences("Ferrolin", "Ferrolin");
    ferrolin::ErrorReporting errorReporting(preferences);
    errorReporting.start(ferrolin::reportingConfigPath());
    // Declared before the window so that the channels outlive it.
    ferrolin::BinaryMessenger messenger;
    ferrolin::MainWindow window(messenger);
    window.show();
    return QApplication::exec();
}
