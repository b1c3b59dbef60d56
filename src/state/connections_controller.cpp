/*
 * Holds the accounts loaded from the local database: stored_ keeps their stored form, and the
 * published state is a copy with labels in words. Each write (upsert, delete, set primary) reads
 * the current list, writes to the database and then reloads. Writes keep one primary per platform
 * among connected accounts: upsert demotes other primaries, delete promotes the oldest remaining
 * one, and setPrimary moves the flag.
 */
#include "state/connections_controller.h"

#include <algorithm>

#include "data/local_db/local_database_api.h"
#include "logic/connections/default_account_label.h"

namespace ferrolin {

namespace {

using ConnectionsValue = AsyncValue<std::vector<AppConnection>>;

// The pointer points into `list` and is valid only while that vector lives.
const AppConnection* findById(const std::vector<AppConnection>& list, const std::string& id)
{
    const auto found = std::find_if(list.begin(), list.end(), [&id](const AppConnection& c) { return c.id == id; });
    return found == list.end() ? nullptr : &*found;
}

// The connected accounts of the platform other than `exceptId`, in list order.
std::vector<AppConnection> connectedOthers(const std::vector<AppConnection>& list, StorePlatform platform,
                                           const std::string& exceptId)
{
    std::vector<AppConnection> others;
    std::copy_if(list.begin(), list.end(), std::back_inserter(others),
                 [&](const AppConnection& c) { return c.platform == platform && c.id != exceptId && c.connected; });
    return others;
}

}  // namespace

// A null translator falls back to untranslatedMessage, so labels always have a translator.
ConnectionsController::ConnectionsController(LocalDatabaseApi& database, MessageTranslator translate, QObject* parent)
    : AsyncStateController("ConnectionsController", parent)
    , database_(database)
    , translate_(translate ? std::move(translate) : MessageTranslator(&untranslatedMessage))
{ }

QCoro::Task<> ConnectionsController::load()
{
    setState(ConnectionsValue::loading());
    // stored_ is set in the same read that builds the shown list, so retranslate and currentList
    // work from the untranslated labels.
    publishRead([this] {
        std::vector<AppConnection> stored = database_.loadConnections();
        std::vector<AppConnection> shown = inWords(stored);
        stored_ = std::move(stored);
        return shown;
    });
    co_return;
}

void ConnectionsController::retranslate()
{
    // While loading or failed there is nothing to retranslate, and the state is left as is.
    if (state().hasData()) {
        setState(ConnectionsValue::data(inWords(stored_)));
    }
}

std::vector<AppConnection> ConnectionsController::inWords(const std::vector<AppConnection>& stored) const
{
    std::vector<AppConnection> shown = stored;
    for (AppConnection& account : shown) {
        account.label = accountLabelInWords(account, translate_);
    }
    return shown;
}

std::vector<AppConnection> ConnectionsController::currentList()
{
    if (state().hasData()) {
        return stored_;
    }
    // Before the accounts are loaded, writes read the database directly instead of stored_.
    return database_.loadConnections();
}

QCoro::Task<> ConnectionsController::upsert(AppConnection connection)
{
    const std::vector<AppConnection> list = currentList();
    // A label sent back unchanged from its shown form, say a translated default label, keeps the
    // stored form, so it goes on following the language.
    if (const AppConnection* stored = findById(list, connection.id);
        stored != nullptr && connection.label == accountLabelInWords(*stored, translate_)) {
        connection.label = stored->label;
    }
    const std::vector<AppConnection> others = connectedOthers(list, connection.platform, connection.id);
    const bool otherPrimary
        = std::any_of(others.begin(), others.end(), [](const AppConnection& c) { return c.isPrimary; });
    // A connected account becomes primary when no other connected account of its platform is;
    // disconnected accounts are never promoted here.
    if (connection.connected && !connection.isPrimary && !otherPrimary) {
        connection.isPrimary = true;
    }
    if (!connection.isPrimary) {
        database_.upsertConnection(connection);
    } else {
        // The demoted primaries and the new primary are written in one call.
        std::vector<AppConnection> writes;
        for (AppConnection other : others) {
            if (other.isPrimary) {
                other.isPrimary = false;
                writes.push_back(std::move(other));
            }
        }
        writes.push_back(std::move(connection));
        database_.upsertConnections(writes);
    }
    co_await load();
}

QCoro::Task<> ConnectionsController::deleteConnection(std::string id)
{
    const std::vector<AppConnection> list = currentList();
    const AppConnection* deleted = findById(list, id);
    // An unknown id writes nothing and skips the reload.
    if (deleted == nullptr) {
        co_return;
    }
    database_.deleteConnection(id);
    if (deleted->connected && deleted->isPrimary) {
        std::vector<AppConnection> others = connectedOthers(list, deleted->platform, id);
        // The replacement is the connected account with the earliest createdAt; on a tie
        // min_element keeps the first in list order.
        const auto oldest
            = std::min_element(others.begin(), others.end(), [](const AppConnection& a, const AppConnection& b) {
                  return a.createdAt < b.createdAt;
              });
        if (oldest != others.end()) {
            AppConnection promoted = *oldest;
            promoted.isPrimary = true;
            database_.upsertConnection(promoted);
        }
    }
    co_await load();
}

QCoro::Task<> ConnectionsController::setPrimary(std::string id)
{
    const std::vector<AppConnection> list = currentList();
    const AppConnection* target = findById(list, id);
    // Only a connected, known account can become primary; otherwise nothing is written or
    // reloaded.
    if (target == nullptr || !target->connected) {
        co_return;
    }
    std::vector<AppConnection> writes;
    for (AppConnection account : list) {
        const bool wanted = account.id == id;
        // Disconnected accounts of the platform are unset too; only accounts whose flag changes
        // are written, so an account already primary alone writes nothing but still reloads.
        if (account.platform == target->platform && account.isPrimary != wanted) {
            account.isPrimary = wanted;
            writes.push_back(std::move(account));
        }
    }
    if (!writes.empty()) {
        database_.upsertConnections(writes);
    }
    co_await load();
}

}  // namespace ferrolin
