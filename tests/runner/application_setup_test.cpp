/*
 * Checks that after setUpApplication the core log functions reach Qt logging, with each component
 * becoming the message category and each level a Qt message type, and that the application gets
 * its name. ApplicationStateGuard wraps the test so that Qt messages are captured and the
 * application's state is restored afterwards.
 */
#include "runner/application_setup.h"

#include <QApplication>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/log.h"

namespace ferrolin {
namespace {

struct QtMessage {
    QtMsgType type;
    std::string category;
    std::string text;
    bool operator==(const QtMessage&) const = default;
};

// A function-local static list is shared by the Qt handler and the test. The guard clears it, so
// each test sees only its own messages.
std::vector<QtMessage>& capturedMessages()
{
    static std::vector<QtMessage> messages;
    return messages;
}

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Qt may pass a null category; it is stored as an empty string.
    capturedMessages().push_back({type, context.category != nullptr ? context.category : "", text.toStdString()});
}

// Puts back what setUpApplication() changes, so that later tests in the process see the
// application as the test runner set it up.
class ApplicationStateGuard {
public:
    // The values returned when installing the null sink and captureMessage are kept. The
    // destructor reinstalls them together with the saved name, organisation, version and quit
    // flag.
    ApplicationStateGuard()
        : name_(QApplication::applicationName())
        , organisation_(QApplication::organizationName())
        , version_(QApplication::applicationVersion())
        , quitOnLastWindowClosed_(QApplication::quitOnLastWindowClosed())
        , sink_(installLogSink(nullptr))
        , handler_(qInstallMessageHandler(captureMessage))
    {
        capturedMessages().clear();
    }
    ~ApplicationStateGuard()
    {
        qInstallMessageHandler(handler_);
        (void)installLogSink(sink_);
        QApplication::setApplicationName(name_);
        QApplication::setOrganizationName(organisation_);
        QApplication::setApplicationVersion(version_);
        QApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed_);
    }
    ApplicationStateGuard(const ApplicationStateGuard&) = delete;
    ApplicationStateGuard& operator=(const ApplicationStateGuard&) = delete;

private:
    QString name_;
    QString organisation_;
    QString version_;
    bool quitOnLastWindowClosed_;
    std::shared_ptr<LogSink> sink_;
    QtMessageHandler handler_;
};

TEST(ApplicationSetup, CoreLogLinesReachQtLoggingByComponent)
{
    const ApplicationStateGuard guard;

    setUpApplication();
    logInfo("AppleClient", "Fetched 3 apps (100% of them)");
    logWarning("ExchangeRates", "Skipped unusable exchange rates from USD: JPY");
    logError("Main", "Database unavailable");
    // The messages are copied here, before the guard's destructor swaps the handler back at the
    // end of the test.
    const std::vector<QtMessage> messages = capturedMessages();

    // Info, warning and error map to QtInfoMsg, QtWarningMsg and QtCriticalMsg, and the percent
    // sign arrives as plain text.
    const std::vector<QtMessage> expected{
        {QtInfoMsg, "AppleClient", "Fetched 3 apps (100% of them)"},
        {QtWarningMsg, "ExchangeRates", "Skipped unusable exchange rates from USD: JPY"},
        {QtCriticalMsg, "Main", "Database unavailable"},
    };
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(QApplication::applicationName(), "Ferrolin");
}

}  // namespace
}  // namespace ferrolin
