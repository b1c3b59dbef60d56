#include <QApplication>

#include "app/ferrolin_application.h"
#include "app/startup.h"
#include "runner/application_setup.h"
#include "runner/binary_messenger.h"
#include "runner/main_window.h"
#include "runner/runner_app_host.h"
#include "services/support/report_platform.h"

int main(int argc, char** argv)
{
    ferrolin::FerrolinApplication app(argc, argv);
    ferrolin::setUpApplication();
    app.setProperty(ferrolin::kBuildNumberProperty, QStringLiteral(FERROLIN_BUILD_NUMBER));
    // Declared before the window so that the channels outlive it.
    ferrolin::BinaryMessenger messenger;
    ferrolin::MainWindow window(messenger);
    ferrolin::RunnerAppHost host(window, messenger);
    ferrolin::Application application(host);
    window.show();
    application.start();
    return QApplication::exec();
}
