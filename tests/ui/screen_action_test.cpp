/*
 * Tests runScreenAction, which awaits an operation on behalf of a page and keeps the page busy,
 * with a busy cursor, until the operation ends. It returns an outcome that is succeeded, failed or
 * abandoned. A failure is reduced to a code and, when notifications are given, shown as an error
 * toast built from the localized failure key, never from the raw exception text. The outcome is
 * abandoned when the page is deleted, when the owner's liveness token dies, or when the operation
 * throws OwnerDestroyedError, and no toast appears in these cases. HeldOperation lets each test
 * choose when and how the operation ends.
 */
#include "ui/screen_action.h"

#include <QLabel>
#include <QVBoxLayout>
#include <coroutine>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

using Status = ScreenActionOutcome::Status;

// An operation that waits until the test ends it, with success or with a failure.
class HeldOperation {
public:
    // Suspends until finish is called, then rethrows any stored failure so the awaiting task sees
    // the exception.
    [[nodiscard]] QCoro::Task<> run()
    {
        co_await Suspend{this};
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }
    // The failure must be stored before resuming, because resume runs run() straight to its
    // failure check. The handle is taken out of waiter_ first, so finish expects run() to be
    // suspended at that moment.
    void finish(std::exception_ptr failure = nullptr)
    {
        failure_ = std::move(failure);
        std::exchange(waiter_, {}).resume();
    }

private:
    // await_ready always returns false, so the coroutine always suspends. await_suspend returns
    // void and only records the handle, which leaves resuming to finish().
    struct Suspend {
        HeldOperation* operation;
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) { operation->waiter_ = waiter; }
        void await_resume() const noexcept { }
    };
    std::coroutine_handle<> waiter_;
    std::exception_ptr failure_;
};

// A store refusal whose raw text carries a bearer token.
std::exception_ptr refusalWithToken()
{
    // FailureShowsTheSafeTextAsAToast checks that the opening characters of this token never reach
    // the toast.
    return std::make_exception_ptr(StateError("HTTP 401 Unauthorized: Bearer eyJhbGciOiJFUzI1NiJ9.secret-token"));
}

class ScreenActionTest : public ::testing::Test {
protected:
    // page is a child of the shown window, so a toast shown for it can be found under window.
    ScreenActionTest()
    {
        window.resize(480, 320);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        window.show();
    }

    // Without an owner token, only the page's lifetime and OwnerDestroyedError can make the
    // outcome abandoned.
    [[nodiscard]] ScreenActionOptions toastOptions(std::optional<Liveness::Token> owner = std::nullopt) const
    {
        return {.failureKey = LocalizationKeys::featureUxAuditDownloadFailed,
                .localization = &texts.localization(),
                .notifications = &notifications,
                .owner = std::move(owner)};
    }
    // Returns null when no toast was shown anywhere under window.
    [[nodiscard]] AppToast* toast() const { return window.findChild<AppToast*>(); }

    test::ShippedTexts texts;
    ManualSleeper sleeper;
    NotificationService notifications{sleeper};
    QWidget window;
    // The QPointer becomes null once the page is deleted, and APageDestroyedMidTaskIsNotTouched
    // depends on that.
    QPointer<QWidget> page = new QLabel(QStringLiteral("Prices"), &window);
    HeldOperation operation;
};

TEST_F(ScreenActionTest, SuccessKeepsThePageBusyOnlyWhileItRuns)
{
    QCoro::Task<ScreenActionOutcome> action = runScreenAction(page, operation.run(), toastOptions());
    // The page is already busy before the operation ends, so runScreenAction marks it before its
    // first suspension.
    EXPECT_TRUE(isScreenBusy(page));
    EXPECT_EQ(page->cursor().shape(), Qt::BusyCursor);

    operation.finish();

    EXPECT_EQ(waitFor(std::move(action)), ScreenActionOutcome{.status = Status::succeeded});
    EXPECT_FALSE(isScreenBusy(page));
    // The cursor attribute must be cleared, not just set back to an arrow.
    EXPECT_FALSE(page->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(toast(), nullptr);
}

TEST_F(ScreenActionTest, FailureShowsTheSafeTextAsAToast)
{
    QCoro::Task<ScreenActionOutcome> action = runScreenAction(page, operation.run(), toastOptions());
    operation.finish(refusalWithToken());

    const ScreenActionOutcome outcome = waitFor(std::move(action));

    EXPECT_EQ(outcome.status, Status::failed);
    ASSERT_TRUE(outcome.failure.has_value());
    // A 401 refusal maps to the code authorization_failed, and the toast fills the failure key's
    // error argument with that code.
    EXPECT_EQ(outcome.failure->code, "authorization_failed");
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->kind(), ToastKind::error);
    EXPECT_EQ(toast()->message(),
              texts.localization().tr(LocalizationKeys::featureUxAuditDownloadFailed,
                                      {{QStringLiteral("error"), QStringLiteral("authorization_failed")}}));
    EXPECT_FALSE(toast()->message().contains(QStringLiteral("eyJ")));
    EXPECT_FALSE(isScreenBusy(page));
}

// A write that finds the disk full during use is told as a full disk in a toast, not as a
// failed store sync.
TEST_F(ScreenActionTest, FaultAFullDiskDuringUseIsToldAsAFullDisk)
{
    QCoro::Task<ScreenActionOutcome> action = runScreenAction(page, operation.run(), toastOptions());
    // A plain runtime_error whose text reports a full database or disk maps to disk_full.
    operation.finish(std::make_exception_ptr(std::runtime_error("database or disk is full")));

    const ScreenActionOutcome outcome = waitFor(std::move(action));

    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->code, "disk_full");
    ASSERT_NE(toast(), nullptr);
    EXPECT_EQ(toast()->message(),
              texts.localization().tr(LocalizationKeys::featureUxAuditDownloadFailed,
                                      {{QStringLiteral("error"), QStringLiteral("disk_full")}}));
}

TEST_F(ScreenActionTest, WithoutNotificationsTheFailureIsOnlyReturned)
{
    ScreenActionOptions inlineOptions = toastOptions();
    // With notifications set to null, the failure comes back only in the outcome.
    inlineOptions.notifications = nullptr;
    QCoro::Task<ScreenActionOutcome> action = runScreenAction(page, operation.run(), inlineOptions);
    operation.finish(refusalWithToken());

    const ScreenActionOutcome outcome = waitFor(std::move(action));

    EXPECT_EQ(outcome.status, Status::failed);
    EXPECT_EQ(outcome.failure->code, "authorization_failed");
    EXPECT_EQ(toast(), nullptr);
}

TEST_F(ScreenActionTest, APageDestroyedMidTaskIsNotTouched)
{
    QCoro::Task<ScreenActionOutcome> action = runScreenAction(page, operation.run(), toastOptions());
    // The page is deleted while the operation is still suspended, so its later failure must
    // produce neither a failure outcome nor a toast.
    delete page.data();
    operation.finish(refusalWithToken());

    EXPECT_EQ(waitFor(std::move(action)), ScreenActionOutcome{.status = Status::abandoned});
    EXPECT_EQ(toast(), nullptr);
}

TEST_F(ScreenActionTest, AControllerDestroyedMidTaskAbandonsTheOutcome)
{
    auto controllerLiveness = std::make_unique<Liveness>("PricesController");
    QCoro::Task<ScreenActionOutcome> action
        = runScreenAction(page, operation.run(), toastOptions(controllerLiveness->token()));
    // The liveness object dies before the operation fails. The outcome is abandoned, and the
    // still-living page is no longer busy.
    controllerLiveness.reset();
    operation.finish(refusalWithToken());

    EXPECT_EQ(waitFor(std::move(action)), ScreenActionOutcome{.status = Status::abandoned});
    EXPECT_EQ(toast(), nullptr);
    EXPECT_FALSE(isScreenBusy(page));
}

TEST_F(ScreenActionTest, AnOperationWhoseOwnerWentEndsQuietly)
{
    QCoro::Task<ScreenActionOutcome> action = runScreenAction(page, operation.run(), toastOptions());
    // The operation throws OwnerDestroyedError itself, without any owner token in the options, and
    // this too is treated as abandoned.
    operation.finish(std::make_exception_ptr(OwnerDestroyedError("PricesController")));

    EXPECT_EQ(waitFor(std::move(action)), ScreenActionOutcome{.status = Status::abandoned});
    EXPECT_EQ(toast(), nullptr);
}

}  // namespace
}  // namespace ferrolin
