#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "services/support/safe_error.h"
#include "state/async_state_controller.h"
#include "state/async_value.h"
#include "state/watch.h"
#include "utils/localization_keys.h"

class QGraphicsOpacityEffect;
class QPushButton;
class QVBoxLayout;

namespace ferrolin {

class AppSkeleton;
class Localization;

struct AsyncViewOptions {
    // The failure text; it takes the safe error's code as its "error" argument.
    LocalizationKeys failureKey = LocalizationKeys::failedToLoad;
    int skeletonLines = 4;
};

// How every screen shows asynchronous state: placeholder bars while it loads with nothing to
// show, the content dimmed while it reloads what it already shows, a destructive banner with
// the sanitised error and a retry button when it failed, and the content once data is there.
// The content is the caller's widget; the view renders the value into it through the callback
// given with each value, so a page keeps one widget tree across reloads.
class AsyncView : public QWidget {
    Q_OBJECT
public:
    enum class Phase { skeleton, reloading, failure, content };

    // `localization` must outlive the view; `content` becomes its child.
    AsyncView(QWidget* content, const Localization& localization, AsyncViewOptions options = {},
              QWidget* parent = nullptr);

    // What the retry button does; without it the failure banner has no button.
    void setRetry(std::function<void()> retry);

    // Shows `value`. `render(const T&)` receives the data, or the value kept while reloading,
    // before the content shows; it is not called for a bare loading state or a failure.
    template <typename T, typename Render>
    void present(const AsyncValue<T>& value, Render&& render)
    {
        if (const T* shown = value.valueOrNull()) {
            std::forward<Render>(render)(*shown);
            showContent(value.isLoading());
        } else if (const std::optional<SafeError> failure = value.safeError()) {
            showFailure(*failure);
        } else {
            showSkeleton();
        }
    }

    // Presents the controller's state now and on every change; retry reloads the controller.
    // The controller may go first: the view then keeps what it shows and retry does nothing.
    template <typename T, typename Render>
    void bind(AsyncStateController<T>& controller, Render render)
    {
        const QPointer<AsyncStateController<T>> source(&controller);
        setRetry([source] {
            if (source) {
                source->invalidate();
            }
        });
        auto update = [this, source, render = std::move(render)] {
            if (source) {
                present(source->state(), render);
            }
        };
        watch(controller, this, update);
        update();
    }

    [[nodiscard]] Phase phase() const { return phase_; }
    [[nodiscard]] QWidget* content() const { return content_; }
    // The button of the failure banner; null unless a failure with a retry is shown.
    [[nodiscard]] QPushButton* retryButton() const { return retryButton_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void showSkeleton();
    void showContent(bool dimmed);
    void showFailure(const SafeError& failure);
    void buildFailureBanner();
    void dropBanner();
    void setPhase(Phase phase);

    const Localization& localization_;
    AsyncViewOptions options_;
    std::function<void()> retry_;
    QVBoxLayout* layout_;
    AppSkeleton* skeleton_;
    QWidget* content_;
    QGraphicsOpacityEffect* dimming_;
    QWidget* banner_ = nullptr;
    QPushButton* retryButton_ = nullptr;
    std::optional<SafeError> failure_;
    Phase phase_ = Phase::skeleton;
};

}  // namespace ferrolin
