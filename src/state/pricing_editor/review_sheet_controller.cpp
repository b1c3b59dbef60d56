/*
 * Drives the review sheet's state. The setters emit changed() only when a value actually moves.
 * makeFix and validateAndApply are coroutines guarded by fixing_, applying_ and closed_, so
 * neither starts while the other runs, nor after closing. Both take a liveness token before
 * awaiting, and after the await they return without touching members if the controller died or the
 * sheet closed. A failed fix or a refused apply goes through refuse, which clears applying_ and
 * the acknowledgement and sets the error text. A matching apply leaves applying_ set, closes the
 * sheet and finishes with true.
 */
#include "state/pricing_editor/review_sheet_controller.h"

#include <utility>

namespace ferrolin {

ReviewSheetController::ReviewSheetController(PricingChangeSet set, Validation validation, QObject* parent)
    : ReviewSheetController(std::move(set), {}, std::move(validation), {}, parent)
{ }

ReviewSheetController::ReviewSheetController(PricingChangeSet set, PricingReviewContext context, Validation validation,
                                             Fix fix, QObject* parent)
    : Observable(parent)
    , model_(std::move(set), std::move(context))
    , validation_(std::move(validation))
    , fix_(std::move(fix))
{ }

void ReviewSheetController::setFilter(PricingReviewFilter filter)
{
    if (filter_ != filter) {
        filter_ = filter;
        emit changed();
    }
}

void ReviewSheetController::setAcknowledged(bool acknowledged)
{
    // While an apply is being checked the acknowledgement cannot change; refuse clears it once the
    // check is refused.
    if (!applying_ && acknowledged_ != acknowledged) {
        acknowledged_ = acknowledged;
        emit changed();
    }
}

QCoro::Task<> ReviewSheetController::makeFix(ReviewFix fix)
{
    if (!fix_ || applying_ || fixing_ || closed_) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    fixing_ = true;
    errorText_.reset();
    emit changed();
    std::optional<std::vector<std::string>> leftOut;
    // Only a leave-out fix records territories, and they are copied before fix is moved into the
    // callback.
    if (fix.kind == ReviewFixKind::leaveOutRegions) {
        leftOut = fix.territories;
    }
    std::optional<PricingChangeSet> fresh;
    bool failed = false;
    try {
        fresh = co_await fix_(std::move(fix));
    } catch (...) {
        failed = true;
    }
    // A close during the fix drops its result and leaves fixing_ as it was; the token is checked
    // before any member is touched.
    if (!alive.alive() || closed_) {
        co_return;
    }
    fixing_ = false;
    if (failed || !fresh) {
        refuse("feature_ux.preview.retry");
        co_return;
    }
    // Regions left out are gone from the new set; the review still counts them, apart.
    PricingReviewContext context = model_.context();
    if (leftOut) {
        context.leftOutTerritories.insert(leftOut->begin(), leftOut->end());
    }
    // What was acknowledged was the set before the fix.
    model_ = PricingReviewModel(std::move(*fresh), std::move(context));
    acknowledged_ = false;
    ++revision_;
    emit changed();
}

QCoro::Task<> ReviewSheetController::validateAndApply()
{
    if (applying_ || fixing_ || closed_) {
        co_return;
    }
    const Liveness::Token alive = liveness_.token();
    applying_ = true;
    errorText_.reset();
    emit changed();
    std::string fingerprint;
    try {
        fingerprint = co_await validation_();
    } catch (...) {
        if (!alive.alive() || closed_) {
            co_return;
        }
        refuse("feature_ux.preview.retry");
        co_return;
    }
    if (!alive.alive() || closed_) {
        co_return;
    }
    // Any fingerprint other than the shown set's refuses as stale, which also clears the
    // acknowledgement so the user must confirm again.
    if (fingerprint != model_.set().fingerprint) {
        refuse("feature_ux.review.stale");
        co_return;
    }
    // Applying stays set: the sheet is gone and its button must not start a second write.
    closed_ = true;
    emit changed();
    emit finished(true);
}

void ReviewSheetController::dismiss()
{
    if (closed_) {
        return;
    }
    closed_ = true;
    emit changed();
    emit finished(false);
}

void ReviewSheetController::refuse(const char* key)
{
    applying_ = false;
    acknowledged_ = false;
    errorText_ = UserText{key, {}};
    emit changed();
}

}  // namespace ferrolin
