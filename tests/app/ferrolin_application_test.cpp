/*
 * Tests the application's event delivery: an exception thrown from an event handler is reported to
 * the GlobalErrorHandler and later events still arrive. It also checks that one toolkit key-state
 * message is not reported, and that the built Qt resources hold no file named ".env…".
 */
#include "app/ferrolin_application.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "fakes/recording_error_logger.h"
#include "foundation/errors.h"
#include "services/global_error_handler.h"

namespace ferrolin {
namespace {

// Throws the given text from its key handler.
class ThrowingWidget : public QWidget {
public:
    explicit ThrowingWidget(std::string text)
        : text_(std::move(text))
    {
        setObjectName(QStringLiteral("throwingWidget"));
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    // Each key press throws an Exception carrying the text given at construction.
    void keyPressEvent(QKeyEvent*) override { throw Exception(text_); }

private:
    std::string text_;
};

TEST(FerrolinApplication, AnExceptionInAnEventHandlerIsReportedAndTheApplicationGoesOn)
{
    // The test program must run under a FerrolinApplication, since the catching and reporting are
    // done there.
    ASSERT_NE(dynamic_cast<FerrolinApplication*>(QCoreApplication::instance()), nullptr);
    RecordingErrorLogger logger;
    GlobalErrorHandler handler(logger);
    handler.initialize(std::nullopt, std::nullopt);

    ThrowingWidget widget("Price cell lost its row");
    QTest::keyClick(&widget, Qt::Key_A);
    QLineEdit edit;
    // Typing into a fresh line edit after the throw shows that later events still reach widgets.
    QTest::keyClicks(&edit, QStringLiteral("ok"));

    EXPECT_EQ(edit.text(), QStringLiteral("ok")) << "events are still delivered";
    ASSERT_EQ(logger.errors().size(), 1u);
    const auto& report = logger.errors()[0];
    // The report prefixes the exception's text with "Exception: ", and its context names the event
    // type and the object name set in the constructor.
    EXPECT_EQ(report.error, "Exception: Price cell lost its row");
    EXPECT_EQ(report.context, "Qt Framework Error");
    EXPECT_EQ(report.category, ErrorCategory::ui);
    EXPECT_EQ(report.severity, ErrorSeverity::error);
    EXPECT_EQ(report.additionalInfo,
              (ErrorDetails{{"library", "QtWidgets"},
                            {"context", "while delivering KeyPress to QWidget \"throwingWidget\""}}));
}

TEST(FerrolinApplication, TheToolkitKeyStateAssertionIsNotReported)
{
    RecordingErrorLogger logger;
    GlobalErrorHandler handler(logger);
    handler.initialize(std::nullopt, std::nullopt);

    // The application leaves this key-state message unreported, so nothing is logged for the
    // throw.
    ThrowingWidget widget("A KeyDownEvent is dispatched, but the state shows that the physical key is already pressed");
    QTest::keyClick(&widget, Qt::Key_A);

    EXPECT_TRUE(logger.errors().empty());
}

TEST(FerrolinApplication, TheBuiltResourcesHoldNoEnvFile)
{
    int files = 0;
    // Walks every file under the resource root, including hidden ones, which QDir::Hidden makes
    // the iterator list.
    QDirIterator entries(QStringLiteral(":/"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        ++files;
        EXPECT_FALSE(entries.fileName().startsWith(QStringLiteral(".env"))) << entries.filePath().toStdString();
    }
    // At least one file must be seen, so that an empty walk cannot pass the check above.
    EXPECT_GT(files, 0) << "the bundle was read";
}

}  // namespace
}  // namespace ferrolin
