#include "app/ferrolin_application.h"

#include <QEvent>
#include <QMetaEnum>
#include <exception>
#include <string>

#include "foundation/errors.h"
#include "foundation/log.h"
#include "services/support/error_hooks.h"
#include "ui/design_system/app_wheel_guard.h"

namespace ferrolin {

namespace {

// "while delivering KeyPress to QPushButton "applyButton"": the event and the receiver by
// type and object name only; event contents (typed text) stay out of reports.
std::string deliveryContext(const QObject* receiver, const QEvent* event)
{
    const char* eventName = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
    std::string context = "while delivering ";
    context += eventName != nullptr ? eventName : std::to_string(static_cast<int>(event->type()));
    if (receiver != nullptr) {
        context += std::string(" to ") + receiver->metaObject()->className();
        if (!receiver->objectName().isEmpty()) {
            context += " \"" + receiver->objectName().toStdString() + "\"";
        }
    }
    return context;
}

}  // namespace

FerrolinApplication::FerrolinApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Here, before any widget exists, so that the program and every test that builds a widget
    // hand the wheel to the same guard.
    AppWheelGuard::install(*this);
}

bool FerrolinApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::string text = errorText(std::current_exception());
        FrameworkError error{.exception = text,
                             .stackTrace = std::nullopt,
                             .library = receiver != nullptr && receiver->isWidgetType() ? "QtWidgets" : "QtCore",
                             .context = deliveryContext(receiver, event)};
        if (!reportFrameworkError(error)) {
            logError("Main", "Unhandled error " + error.context + ": " + text);
        }
        return false;
    }
}

}  // namespace ferrolin
