#pragma once

#include <QApplication>

namespace ferrolin {

// The process's QApplication. An exception that escapes an event handler is handed to the
// framework error hook (or, with none installed, written to the "Main" log) and the event
// counts as not handled, so the process goes on.
class FerrolinApplication : public QApplication {
public:
    FerrolinApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ferrolin
