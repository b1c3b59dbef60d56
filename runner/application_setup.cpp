#include "runner/application_setup.h"

#include <QApplication>
#include <memory>

#include "foundation/log.h"
#include "services/support/qt_log_sink.h"

namespace ferrolin {

void setUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("Ferrolin"));
    QApplication::setOrganizationName(QStringLiteral("Ferrolin"));
    QApplication::setApplicationVersion(QStringLiteral(FERROLIN_VERSION));
    // The process lives as long as its window.
    QApplication::setQuitOnLastWindowClosed(true);
    (void)installLogSink(std::make_shared<QtLogSink>());
}

}  // namespace ferrolin
