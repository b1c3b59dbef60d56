#pragma once

#include <QApplication>

namespace ferrolin {

// The process's QApplication. An exception that escapes an event handler is handed to the
// framework error hook (or, with none installed, written to the "Main" log) and the event
// counts as not handled, so the process goes on. It carries the kit's wheel guard (AppWheelGuard):
// a select, spin box or slider without the focus leaves the wheel to the page.
class FerrolinApplication : public QApplication {
public:
    FerrolinApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ferrolin
