#include <QApplication>

#include "runner/binary_messenger.h"
#include "runner/main_window.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrolin"));
    QApplication::setOrganizationName(QStringLiteral("Ferrolin"));
    QApplication::setApplicationVersion(QStringLiteral(FERROLIN_VERSION));
    // The process lives as long as its window.
    QApplication::setQuitOnLastWindowClosed(true);
    // Declared before the window so that the channels outlive it.
    ferrolin::BinaryMessenger messenger;
    ferrolin::MainWindow window(messenger);
    window.show();
    return QApplication::exec();
}
