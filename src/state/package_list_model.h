#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/app_connection.h"
#include "models/user_text.h"
#include "services/support/task_helpers.h"
#include "state/observable.h"

namespace ferrolin {

class AppScope;

// A message of the package card, as a toast.
struct PackageMessage {
    UserText text;
    bool error = false;

    bool operator==(const PackageMessage&) const = default;
};

// The package names of one Google Play account as its card edits them: loaded from the
// credential store, changed by typing, removing and discovery, and saved back (for the store's
// primary account also under the single-account key). Names that break Google's rule (read
// from an older store or found by discovery) are listed, marked, and never saved.
class PackageListModel : public Observable {
    Q_OBJECT
public:
    // Starts loading one turn later. The scope outlives the model.
    PackageListModel(AppScope& scope, AppConnection account, QObject* parent = nullptr);

    [[nodiscard]] const AppConnection& account() const { return account_; }
    // Another account (by id) forgets the edits, collapses and loads again; the same id only
    // takes the account's new flags.
    void setAccount(AppConnection account);

    [[nodiscard]] const std::vector<std::string>& packages() const { return packages_; }
    [[nodiscard]] bool loading() const { return loading_; }
    [[nodiscard]] bool saving() const { return saving_; }
    [[nodiscard]] bool discovering() const { return discovering_; }
    [[nodiscard]] bool hasUnsavedChanges() const { return unsaved_; }
    [[nodiscard]] bool expanded() const { return expanded_; }
    // The sanitised code of a failed read of the stored list; the list is then empty.
    [[nodiscard]] const std::optional<std::string>& loadFailure() const { return loadFailure_; }
    void setExpanded(bool expanded);

    // The collapsed summary: "Loading" or the plural count of names.
    [[nodiscard]] UserText summary() const;
    // The line under the card's title: what the card is for while open, loading or unread; once
    // collapsed over a read list, how many names are set up (a count message), worded apart
    // when there is none.
    [[nodiscard]] UserText caption() const;

    [[nodiscard]] QCoro::Task<> load();

    struct AddOutcome {
        bool clearInput = false;
        std::optional<PackageMessage> message{};

        bool operator==(const AddOutcome&) const = default;
    };
    // Adds the names typed in one input (several at once); refuses all of them when one breaks
    // Google's rule.
    [[nodiscard]] AddOutcome add(const std::string& input);
    void remove(const std::string& name);
    [[nodiscard]] QCoro::Task<std::optional<PackageMessage>> discover();
    // Saves the valid names; `onSaved` (may be empty) runs after a save and its failure is
    // reported after the saved message.
    [[nodiscard]] QCoro::Task<std::vector<PackageMessage>> save(std::function<QCoro::Task<>()> onSaved);

private:
    void append(const std::vector<std::string>& names);
    void notify() { emit changed(); }

    AppScope& scope_;
    AppConnection account_;
    std::vector<std::string> packages_;
    bool loading_ = true;
    bool saving_ = false;
    bool discovering_ = false;
    bool unsaved_ = false;
    bool expanded_ = false;
    std::optional<std::string> loadFailure_;
    // Bumped by every new account, so a read started for the previous one is dropped.
    int generation_ = 0;
    Liveness liveness_{"PackageListModel"};
};

}  // namespace ferrolin
