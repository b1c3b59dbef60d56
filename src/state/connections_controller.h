#pragma once

#include <string>
#include <vector>

#include "logic/message_translator.h"
#include "models/app_connection.h"
#include "state/async_state_controller.h"

namespace ferrolin {

class LocalDatabaseApi;

// The store accounts (newest created first), with at most one connected primary account per
// platform. Every operation writes to the database and then reloads the whole list from it; an
// operation completes when store and state agree. A failed write ends the operation with its
// error and leaves the state as it was (no reload); flags that must change together are written
// in one transaction, so a failure leaves the stored flags as they were.
//
// Operations start from the current list: the accounts as stored at the last read, or a fresh
// read when the state has none (loading or error). Operations are not serialised; the last reload
// decides the state.
//
// The state is the one place accounts are read from, with their labels as the user reads them:
// a default label stored as data is put in words here, in the translator's language of the
// moment. Writes keep what is stored, never those words.
class ConnectionsController : public AsyncStateController<std::vector<AppConnection>> {
public:
    // The database is not owned and must outlive the controller. Without a translator, default
    // labels read as their key.
    explicit ConnectionsController(LocalDatabaseApi& database, MessageTranslator translate = {},
                                   QObject* parent = nullptr);

    // Loading, then the stored accounts or the read's error.
    [[nodiscard]] QCoro::Task<> load() override;

    // After the translator's language changed: republishes the accounts read last with their
    // default labels in the new language, without reading them again. Nothing while the state
    // has no data (its next load puts them in the new language anyway).
    void retranslate();

    // Saves the account under the primary rules (an account handed back as the state shows it
    // keeps its stored label, when that label is unchanged): a connected account becomes primary when no
    // other connected account of its platform is; saving one as primary clears the flag of the
    // other connected accounts of its platform (a disconnected primary keeps it).
    [[nodiscard]] QCoro::Task<> upsert(AppConnection connection);

    // Deletes the account (with its sync status and scheduled-change summaries). When it was the
    // connected primary, the oldest other connected account of its platform becomes primary. An
    // unknown id does nothing, not even a reload.
    [[nodiscard]] QCoro::Task<> deleteConnection(std::string id);

    // Makes the connected account the only primary of its platform; an unknown id or a
    // disconnected account does nothing, not even a reload.
    [[nodiscard]] QCoro::Task<> setPrimary(std::string id);

private:
    [[nodiscard]] std::vector<AppConnection> currentList();
    [[nodiscard]] std::vector<AppConnection> inWords(const std::vector<AppConnection>& stored) const;

    LocalDatabaseApi& database_;
    MessageTranslator translate_;
    // The accounts of the state's data as stored; what every write starts from.
    std::vector<AppConnection> stored_;
};

}  // namespace ferrolin
