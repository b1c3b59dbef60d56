/*
 * Keeps the status of the Apple price-point ladders and reads them again from a connected App
 * Store account. refreshStatus() recomputes the status from the ladder folder, the territory lists
 * in the asset repository and the connections, and emits changed() only when the status differs.
 * start() and connection changes start a read once the ladders are due. Each account is read
 * automatically once per controller. read() loads the territory list and sets the reading flags.
 * readInto() runs the client's ladder read under a progress card, writes the files and settles the
 * card as cancelled, failed or done. Cancelling only sets a flag that the client polls.
 */
#include "state/price_points/price_point_ladders_controller.h"

#include <QPointer>
#include <algorithm>
#include <exception>

#include "data/local_assets/asset_formats.h"
#include "data/local_assets/local_asset_repository.h"
#include "foundation/asset_bundle.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "models/app_connection.h"
#include "services/apple/apple_client.h"
#include "services/apple/apple_ladder_exporter.h"
#include "services/apple/apple_ladder_files.h"
#include "services/progress_service.h"
#include "services/support/safe_error_service.h"
#include "state/connections_controller.h"
#include "state/state_cell.h"
#include "state/watch.h"

namespace ferrolin {
namespace {

// Component name for every log line of this file.
constexpr std::string_view kLog = "PricePoints";
// Bundled list of territories whose ladders are read.
constexpr const char* kTerritoryListAsset = "assets/data/apple_territories.json";

// The account the ladders are read from: the connected primary App Store account, else the
// oldest connected one.
const AppConnection* readableAccount(const std::vector<AppConnection>* connections)
{
    // Null while the connections have not loaded, so no read is chosen before then.
    if (connections == nullptr) {
        return nullptr;
    }
    const AppConnection* chosen = nullptr;
    for (const AppConnection& connection : *connections) {
        if (connection.platform != StorePlatform::apple || !connection.connected) {
            continue;
        }
        // A connected primary account wins wherever it sits in the list.
        if (connection.isPrimary) {
            return &connection;
        }
        // The list is newest first, so the last one seen is the oldest.
        chosen = &connection;
    }
    return chosen;
}

// The sentence for why a read failed, by its sanitised cause.
std::string failureKey(const std::exception_ptr& failure)
{
    // An incomplete export is matched by type first. Every other failure is reduced to its
    // sanitised code.
    try {
        std::rethrow_exception(failure);
    } catch (const LadderExportError&) {
        return "price_points.reasons.incomplete";
    } catch (...) { }
    const std::string code = SafeErrorService::sanitize(failure).code;
    // Only these four codes get their own sentence. For example, "timeout" gives
    // "price_points.reasons.timeout", and any other code gives the generic store sync reason.
    for (const char* known : {"timeout", "rate_limited", "authorization_failed", "network_unavailable"}) {
        if (code == known) {
            return std::string("price_points.reasons.") + known;
        }
    }
    return "price_points.reasons.store_sync_failed";
}

}  // namespace

PricePointLaddersController::PricePointLaddersController(Dependencies dependencies, QObject* parent)
    : Observable(parent)
    , dependencies_(std::move(dependencies))
{
    // Every change of the connections recomputes the status and may start an automatic read.
    watch(dependencies_.connections, this, [this] { onConnectionsChanged(); });
    // The status is known from the constructor on, but no read starts before start().
    refreshStatus();
}

PricePointLaddersController::~PricePointLaddersController() = default;

void PricePointLaddersController::start()
{
    // Repeated calls do nothing, so the first start() alone can trigger a read.
    if (started_) {
        return;
    }
    started_ = true;
    if (due()) {
        readNow();
    }
}

void PricePointLaddersController::readNow()
{
    // Nothing starts while the status reports that no read is possible.
    if (!status_.canRead()) {
        return;
    }
    const AppConnection* account = readableAccount(dependencies_.connections.state().dataOrNull());
    if (account == nullptr) {
        return;
    }
    // Recorded before the read starts, so a later connections change does not read this account
    // again automatically, whatever the outcome.
    autoReadAccounts_.insert(account->id);
    spawn(this, read(account->id, account->label), "PricePointLaddersController.readNow");
}

void PricePointLaddersController::cancel()
{
    if (status_.reading) {
        // Only sets the flag. readInto() passes it to the client as isCancelled, and the client
        // checks it while reading.
        cancelRequested_ = true;
    }
}

bool PricePointLaddersController::due() const
{
    if (!status_.canRead()) {
        return false;
    }
    // Shipped ladders, or account ladders without a read time, are always due.
    if (status_.origin == PricePointOrigin::shipped || !status_.readAt) {
        return true;
    }
    // Otherwise the ladders are due once their read time plus kMaxAgeDays lies before now.
    return status_.readAt->addDays(kMaxAgeDays).isBefore(dependencies_.clock.now());
}

void PricePointLaddersController::onConnectionsChanged()
{
    refreshStatus();
    // A newly connected account replaces the shipped ladders once; the age check waits for the
    // accounts to be known.
    const AppConnection* account = readableAccount(dependencies_.connections.state().dataOrNull());
    // Nothing happens before start(), with no readable account, or for an account already read
    // automatically.
    if (!started_ || account == nullptr || autoReadAccounts_.contains(account->id)) {
        return;
    }
    if (due()) {
        readNow();
    }
}

void PricePointLaddersController::refreshStatus()
{
    PricePointLaddersStatus next;
    // The progress fields are not derived from the files, so they carry over from the current
    // status.
    next.reading = status_.reading;
    next.done = status_.done;
    next.total = status_.total;
    LocalAssetRepository& assets = dependencies_.assets;
    const std::optional<std::filesystem::path>& folder = assets.ladderFolder();
    // Without a ladder folder nothing can be written, and the ladders stay as shipped.
    next.canStore = folder.has_value();
    if (folder) {
        // A source record in the folder means the ladders there were read from an account.
        if (const std::optional<PricePointFilesSource> source = readPricePointSource(*folder)) {
            next.origin = PricePointOrigin::account;
            next.accountLabel = source->accountLabel;
            next.readAt = source->readAt;
        }
    }
    try {
        const std::size_t subscription = assets.loadAppleTerritoriesFor(EntityType::subscription).size();
        const std::size_t nonRenewing = assets.loadAppleTerritoriesFor(EntityType::nonRenewingSubscription).size();
        next.territoryCount = static_cast<int>(subscription);
        // Both lists count. For example, 175 subscription territories but only 1 non-renewing
        // territory still counts as only the United States.
        next.onlyUnitedStates = std::min(subscription, nonRenewing) <= 1;
    } catch (const std::exception& e) {
        logWarning(kLog, "The price-point ladders cannot be read: " + std::string(e.what()));
        // Unreadable territory lists are treated as an empty set: zero territories and only the
        // United States.
        next.territoryCount = 0;
        next.onlyUnitedStates = true;
    }
    // Files that the repository refused (unreadable, empty) leave the shipped ladders in use.
    if (next.origin == PricePointOrigin::account && next.onlyUnitedStates) {
        next.origin = PricePointOrigin::shipped;
        next.accountLabel.reset();
        next.readAt.reset();
    }
    const std::vector<AppConnection>* connections = dependencies_.connections.state().dataOrNull();
    if (const AppConnection* account = readableAccount(connections)) {
        next.accountId = account->id;
    }
    // True when the connections have loaded and any Google Play account is connected.
    next.googleConnected = connections != nullptr
        && std::any_of(connections->begin(), connections->end(), [](const AppConnection& connection) {
                               return connection.platform == StorePlatform::google && connection.connected;
                           });
    // Comparing the whole status means changed() is emitted only when something visible differs.
    if (next != status_) {
        status_ = std::move(next);
        emit changed();
    }
}

std::string PricePointLaddersController::text(const std::string& key,
                                              const std::map<std::string, std::string>& args) const
{
    // With no translator the key and its arguments come back untranslated.
    return dependencies_.translate ? dependencies_.translate(key, args) : untranslatedMessage(key, args);
}

QCoro::Task<> PricePointLaddersController::read(std::string connectionId, std::optional<std::string> label)
{
    const Liveness::Token alive = liveness_.token();
    const std::filesystem::path folder = *dependencies_.assets.ladderFolder();
    ProgressService& progress = dependencies_.progress;
    std::vector<AppStoreTerritory> territories;
    try {
        // If the bundled list cannot be read, the read ends before any reading flag or progress
        // card is set.
        territories = appStoreTerritoriesFromAssetText(dependencies_.bundle.loadString(kTerritoryListAsset));
    } catch (const std::exception& e) {
        logWarning(kLog, "The territory list cannot be read: " + std::string(e.what()));
        co_return;
    }
    // A cancel request left over from an earlier read must not stop this one.
    cancelRequested_ = false;
    status_.reading = true;
    status_.done = 0;
    // The territory count is the total shown and becomes the progress card's step count.
    status_.total = static_cast<int>(territories.size());
    emit changed();
    std::exception_ptr unexpected;
    try {
        QCoro::Task<> reading = readInto(folder, std::move(connectionId), std::move(label), std::move(territories));
        co_await std::move(reading);
    } catch (...) {
        unexpected = std::current_exception();
    }
    // Failures are only held here. They are rethrown after the flags and the progress card have
    // been reset.
    rethrowIfOwnerDestroyed(unexpected);
    alive.check();
    if (unexpected) {
        // Whatever went wrong, the controller is not left reading and no card is left running.
        status_.reading = false;
        cancelRequested_ = false;
        progress.removeOperation(kOperationId);
        refreshStatus();
        emit changed();
        std::rethrow_exception(unexpected);
    }
}

QCoro::Task<> PricePointLaddersController::readInto(std::filesystem::path folder, std::string connectionId,
                                                    std::optional<std::string> label,
                                                    std::vector<AppStoreTerritory> territories)
{
    const Liveness::Token alive = liveness_.token();
    ProgressService& progress = dependencies_.progress;
    // A guarded pointer, because the progress service and the client can call back after the
    // controller is destroyed. The callbacks then do nothing.
    QPointer<PricePointLaddersController> self(this);
    // Cancelling from the card goes through cancel(), so it only takes effect while a read is
    // running.
    progress.startOperation(kOperationId, text("price_points.operation.title"),
                            ProgressStartOptions{.description = label,
                                                 .totalSteps = status_.total,
                                                 .isForeground = false,
                                                 .relatedEntityId = std::nullopt,
                                                 .onCancel = [self] {
                                                     if (self) {
                                                         self->cancel();
                                                     }
                                                 }});
    // Named, not temporaries of the awaiting expression: GCC 12 destroys such temporaries twice
    // when the awaited task throws.
    AppleClient::LadderReadProgress onProgress = [self, &progress](std::size_t done, std::size_t) {
        if (!self) {
            return;
        }
        // done is reported both on the controller's status and on the progress card, which keeps
        // the two in step.
        self->status_.done = static_cast<int>(done);
        progress.updateProgress(kOperationId, static_cast<int>(done));
        emit self->changed();
    };
    // A destroyed controller counts as a cancellation, so the client stops reading for it.
    std::function<bool()> isCancelled = [self] { return !self || self->cancelRequested_; };
    std::exception_ptr failure;
    ExportedAppleLadders ladders;
    try {
        QCoro::Task<ExportedAppleLadders> reading = dependencies_.apple().readPricePointLadders(
            connectionId, territories, std::move(onProgress), std::move(isCancelled));
        ladders = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowIfOwnerDestroyed(failure);
    alive.check();
    // Files are written only after a full read. A failure while writing is handled like a failed
    // read.
    if (!failure) {
        try {
            writeLadderFiles(folder, ladders);
            writePricePointSource(folder,
                                  PricePointFilesSource{.connectionId = connectionId,
                                                        .accountLabel = label,
                                                        .readAt = dependencies_.clock.now().toUtc()});
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The reading and cancel flags are reset before the outcome is sorted out, so every branch
    // below leaves the controller idle.
    status_.reading = false;
    cancelRequested_ = false;
    bool cancelled = false;
    if (failure) {
        // Rethrowing sorts out a cancellation by its type. Any other failure leaves cancelled
        // false.
        try {
            std::rethrow_exception(failure);
        } catch (const LadderExportCancelled&) {
            cancelled = true;
        } catch (...) { }
    }
    if (cancelled) {
        // The user stopped it: nothing to report, and the ladders in use stay.
        progress.removeOperation(kOperationId);
        logInfo(kLog, "The price-point read was cancelled");
    } else if (failure) {
        logWarning(kLog, "The price-point read failed: " + errorText(failure));
        // Finished, the card goes by what it is about: "Reading …" is no longer true.
        progress.completeOperation(kOperationId, ProgressOutcome::failed,
                                   text("price_points.operation.failed", {{"reason", text(failureKey(failure))}}),
                                   text("price_points.settings.title"));
    } else {
        // The repository reloads the new files, and bumping revision lets whatever watches that
        // cell recompute its prices.
        dependencies_.assets.reloadLadders();
        dependencies_.revision.set(dependencies_.revision.get() + 1);
        progress.completeOperation(
            kOperationId, ProgressOutcome::succeeded,
            text("price_points.operation.done", {{"count", std::to_string(ladders.subscription.size())}}),
            text("price_points.settings.title"));
        logInfo(kLog, "Read the price points of " + std::to_string(ladders.subscription.size()) + " territories");
    }
    // The status is recomputed from the new files and source record, so origin, label and read
    // time move over to the account.
    refreshStatus();
    emit changed();
}

}  // namespace ferrolin
