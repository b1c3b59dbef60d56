#include <QApplication>

#include "runner/application_setup.h"
#include "runner/binary_messenger.h"
#include "runner/main_window.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ferrolin::setUpApplication();
    // Declared before the window so that the channels outlive it.
    ferrolin::BinaryMessenger messenger;
    ferrolin::MainWindow window(messenger);
    window.show();
    return QApplication::exec();
}
