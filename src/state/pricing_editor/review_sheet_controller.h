#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/pricing_editor/pricing_review_model.h"
#include "models/user_text.h"
#include "services/support/task_helpers.h"
#include "state/observable.h"

namespace ferrolin {

// The review sheet's state: the filter, the acknowledgement, whether an apply is being checked or
// a banner's fix made, and why the last one was refused. Applying asks the editor to build the set
// again; the sheet finishes with true only when that set has the fingerprint of the one shown, so
// nothing but what the user saw is ever written. A fix changes the editor and shows the set the
// editor builds after it.
class ReviewSheetController : public Observable {
    Q_OBJECT
public:
    // The fingerprint of a set built afresh from the editor's state; "" when none can be built.
    // The sheet may close while the task runs and take the callable with it: the task must not
    // depend on it (a call of a member coroutine, never a capturing lambda coroutine).
    using Validation = std::function<QCoro::Task<std::string>()>;
    // Makes the fix in the editor and gives the set built afresh; none when none can be built.
    // The same holds for its task.
    using Fix = std::function<QCoro::Task<std::optional<PricingChangeSet>>(ReviewFix)>;

    ReviewSheetController(PricingChangeSet set, Validation validation, QObject* parent = nullptr);
    ReviewSheetController(PricingChangeSet set, PricingReviewContext context, Validation validation, Fix fix,
                          QObject* parent = nullptr);

    [[nodiscard]] const PricingReviewModel& model() const { return model_; }
    [[nodiscard]] PricingReviewFilter filter() const { return filter_; }
    void setFilter(PricingReviewFilter filter);
    [[nodiscard]] bool acknowledged() const { return acknowledged_; }
    void setAcknowledged(bool acknowledged);
    [[nodiscard]] bool applying() const { return applying_; }
    [[nodiscard]] const std::optional<UserText>& errorText() const { return errorText_; }
    [[nodiscard]] bool canApply() const { return !closed_ && !fixing_ && model_.canApply(applying_, acknowledged_); }
    // A banner's fix runs: apply and the other fixes wait.
    [[nodiscard]] bool fixing() const { return fixing_; }
    // Counts the sets shown: it moves when a fix brings a new one.
    [[nodiscard]] int revision() const { return revision_; }
    // The banners of the set shown.
    [[nodiscard]] std::vector<ReviewBanner> banners(const MessageTranslator& translate) const
    {
        return model_.banners(translate);
    }
    // Indexes into the set's rows that the filter passes.
    [[nodiscard]] std::vector<std::size_t> visibleRows() const { return model_.filtered(filter_); }
    [[nodiscard]] bool closed() const { return closed_; }

    // Checks the set against the editor's state and finishes with true when it still matches.
    // Does nothing while a check runs or once the sheet has closed.
    QCoro::Task<> validateAndApply();
    // Makes a banner's fix and shows the set built after it, with the acknowledgement cleared; the
    // regions a fix leaves out are counted as left out from then on. Does nothing without a fix,
    // while a check or another fix runs, or once the sheet has closed.
    QCoro::Task<> makeFix(ReviewFix fix);
    // Closes without applying (back, escape, a click outside the dialog).
    void dismiss();

signals:
    void finished(bool applied);

private:
    void refuse(const char* key);

    PricingReviewModel model_;
    Validation validation_;
    Fix fix_;
    PricingReviewFilter filter_ = PricingReviewFilter::all;
    bool acknowledged_ = false;
    bool applying_ = false;
    bool fixing_ = false;
    int revision_ = 0;
    bool closed_ = false;
    std::optional<UserText> errorText_{};
    Liveness liveness_{"ReviewSheetController"};  // last, so that it dies first
};

}  // namespace ferrolin
