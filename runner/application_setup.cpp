#include "runner/application_setup.h"

#include <QApplication>
#include <memory>

#include "foundation/log.h"
#include "services/app_data_folder.h"
#include "services/support/qt_log_sink.h"

namespace ferrolin {

void setUpApplication()
{
    // Shared with ferrolin-ladders, which writes into this application's data folder.
    QApplication::setApplicationName(QString::fromUtf8(kApplicationName));
    QApplication::setOrganizationName(QString::fromUtf8(kOrganizationName));
    QApplication::setApplicationVersion(QStringLiteral(FERROLIN_VERSION));
    // The process lives as long as its window.
    QApplication::setQuitOnLastWindowClosed(true);
    (void)installLogSink(std::make_shared<QtLogSink>());
}

}  // namespace ferrolin
