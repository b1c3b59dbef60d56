#include <QApplication>
#include <exception>
#include <iostream>

#include "app/ferrolin_application.h"
#include "app/startup.h"
#include "foundation/errors.h"
#include "runner/application_setup.h"
#include "runner/binary_messenger.h"
#include "runner/main_window.h"
#include "runner/runner_app_host.h"
#include "runner/single_instance.h"
#include "services/service_hosts.h"
#include "services/support/report_platform.h"

int main(int argc, char** argv)
{
    // A store address from the environment is checked before anything starts, so a mistyped one
    // never sends keys anywhere.
    ferrolin::ServiceHosts hosts;
    try {
        hosts = ferrolin::serviceHostsFromEnvironment();
    } catch (const ferrolin::ArgumentError& error) {
        std::cerr << "Ferrolin cannot start: " << error.message() << std::endl;
        return 1;
    }
    ferrolin::FerrolinApplication app(argc, argv);
    ferrolin::setUpApplication();
    app.setProperty(ferrolin::kBuildNumberProperty, QStringLiteral(FERROLIN_BUILD_NUMBER));
    // One running copy per data folder: a second one would write over the first one's database.
    // A copy that does not hold the folder's lock never opens the database; it says why and ends.
    const QString dataFolder = ferrolin::appDataDirectory();
    ferrolin::SingleInstance instance(dataFolder);
    const ferrolin::SingleInstance::Start start = instance.claimOrHandOver();
    if (const auto message = ferrolin::SingleInstance::startMessage(start)) {
        ferrolin::showStartRefusedMessage(*message);
        return 0;
    }
    // Declared before the window so that the channels outlive it.
    ferrolin::BinaryMessenger messenger;
    ferrolin::MainWindow window(messenger);
    if (const std::exception_ptr failure = instance.startFailure(start)) {
        // The window says why, with the folder to look at, until the user quits.
        ferrolin::RunnerAppHost host(window, messenger);
        ferrolin::showEarlyStartFailure(host, failure, dataFolder);
        window.show();
        QApplication::exec();
        return 1;
    }
    QObject::connect(&instance, &ferrolin::SingleInstance::showRequested, &window, &ferrolin::MainWindow::bringForward);
    ferrolin::RunnerAppHost host(window, messenger);
    ferrolin::Application application(host, std::move(hosts));
    window.show();
    application.start();
    return QApplication::exec();
}
