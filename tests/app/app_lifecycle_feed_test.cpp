/*
 * Checks that feedAppLifecycle copies the application's current state into an AppLifecycle at
 * once, then follows each applicationStateChanged signal (suspended becomes paused, active becomes
 * resumed).
 */
#include "app/app_lifecycle_feed.h"

#include <QGuiApplication>
#include <memory>

#include <gtest/gtest.h>

#include "services/app_lifecycle.h"

namespace ferrolin {
namespace {

TEST(AppLifecycleFeed, FollowsTheApplicationState)
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    auto lifecycle = std::make_unique<AppLifecycle>();
    feedAppLifecycle(*application, *lifecycle);
    EXPECT_EQ(lifecycle->state(), appLifecycleStateFromQt(QGuiApplication::applicationState()));

    emit application->applicationStateChanged(Qt::ApplicationSuspended);
    EXPECT_EQ(lifecycle->state(), AppLifecycleState::paused);
    emit application->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(lifecycle->state(), AppLifecycleState::resumed);

    // A lifecycle that is gone is no longer fed.
    lifecycle.reset();
    // This emit must not reach the destroyed lifecycle; the test has no expectation here, and a
    // crash would fail it.
    emit application->applicationStateChanged(Qt::ApplicationHidden);
}

}  // namespace
}  // namespace ferrolin
