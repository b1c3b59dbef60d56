#pragma once

#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/date_time.h"
#include "logic/message_translator.h"
#include "models/app_connection.h"
#include "models/pricing_enums.h"
#include "models/user_text.h"
#include "services/support/task_helpers.h"
#include "state/observable.h"

namespace ferrolin {

class AppScope;
class ConnectionsController;
struct PickedFile;

// What a form action tells the user once it ends, as a toast.
struct ConnectionNotice {
    enum class Tone { success, warning, error };
    Tone tone;
    UserText text;

    bool operator==(const ConnectionNotice&) const = default;
};

// A text file the user picked for a form: its text, or why it was refused. Nothing when the
// user cancelled.
struct PickedText {
    std::optional<std::string> text{};
    std::optional<ConnectionNotice> refusal{};

    bool operator==(const PickedText&) const = default;
};

// Refuses a picked file that was too large to read or is not UTF-8 text (naming the file);
// else its text, unchanged.
[[nodiscard]] PickedText readPickedText(const PickedFile& file);

// The actions one store's form shares with the other: its account list (set primary, remove),
// the JSON import of several accounts and the import template. One busy flag guards the form:
// while an action runs, another of the same form is ignored. Every action ends with the flag
// cleared and at most one notice; failures of the credential store, the database or the store
// client become an error notice with the sanitised code, never a raw error text. The credential
// values of an account that could not be written are deleted again, so no secret stays under
// an id without an account. The single-account keys follow the store's primary account.
class ConnectionFormController : public Observable {
    Q_OBJECT
public:
    ConnectionFormController(const ConnectionFormController&) = delete;
    ConnectionFormController& operator=(const ConnectionFormController&) = delete;
    ~ConnectionFormController() override;

    // One credential value of a new account, by its value name.
    struct TokenValue {
        const char* name;
        std::string value;
    };
    // A new account as the form or an import row gives it, with its credential values.
    struct NewAccount {
        std::string label;
        std::optional<std::string> accountIdentifier;
        std::vector<TokenValue> tokens;
        bool isPrimary = false;
    };
    struct ImportFile {
        std::vector<NewAccount> rows;
        std::vector<std::string> warnings;
    };
    [[nodiscard]] StorePlatform platform() const { return platform_; }
    [[nodiscard]] bool busy() const { return busy_; }
    // The store's connected accounts in list order; none while the accounts load or failed.
    [[nodiscard]] std::vector<AppConnection> listedAccounts() const;
    [[nodiscard]] ConnectionsController& connections() const;

    [[nodiscard]] QCoro::Task<std::optional<ConnectionNotice>> setPrimary(AppConnection account);
    // Removes an account the user confirmed removing: its credentials, the single-account keys
    // when it was primary, the account, then mirrors the primary the store is left with.
    [[nodiscard]] QCoro::Task<std::optional<ConnectionNotice>> remove(AppConnection account);
    // Picks a JSON file, tests every row and only then saves them all.
    [[nodiscard]] QCoro::Task<std::optional<ConnectionNotice>> importJson();
    // Offers the store's import template for saving; does not take the busy flag.
    [[nodiscard]] QCoro::Task<std::optional<ConnectionNotice>> downloadTemplate();
    // Picks a key file for the form's key input (any file, or only `extension`).
    [[nodiscard]] QCoro::Task<PickedText> pickKeyFile(std::optional<std::string> extension);

protected:
    // `translate` names the store in notices; the scope outlives the
    // controller.
    ConnectionFormController(AppScope& scope, StorePlatform platform, MessageTranslator translate, QObject* parent);

    // The rows of an import file; throws FormatError for a file the store's format refuses.
    [[nodiscard]] virtual ImportFile parseImport(const std::string& text) const = 0;
    // Whether the store accepts the row's credentials.
    [[nodiscard]] virtual QCoro::Task<bool> testCredentials(const std::vector<TokenValue>& tokens) = 0;
    // Writes a new account's credential values and then the account (created now); when either
    // fails, deletes what was written under its id and rethrows. Then mirrors a primary. Gives
    // the new account's id.
    [[nodiscard]] QCoro::Task<std::string> saveAccount(NewAccount account);
    // The account's label when the user typed none: the store's default with the next number,
    // in the stored form the accounts read in the language of the day they are shown.
    [[nodiscard]] std::string defaultLabel() const;
    [[nodiscard]] std::string platformText() const;
    [[nodiscard]] DateTime nextCreatedAt();
    [[nodiscard]] static ConnectionNotice failureNotice(const std::exception_ptr& failure);
    // A credentials test that failed before the store answered on the credentials: "Connection
    // failed" and the sanitised cause in words.
    [[nodiscard]] static ConnectionNotice testFailureNotice(const std::exception_ptr& failure);

    // Sets the flag and clears it when the action ends, also when the controller is gone by then.
    class BusyScope {
    public:
        explicit BusyScope(ConnectionFormController& form);
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
        ~BusyScope();

    private:
        ConnectionFormController* form_;
        Liveness::Token alive_;
    };

    AppScope& scope_;
    const StorePlatform platform_;
    MessageTranslator translate_;

private:
    [[nodiscard]] QCoro::Task<std::optional<ConnectionNotice>> importText(std::string text);
    [[nodiscard]] ConnectionNotice importFailure(const std::exception_ptr& failure) const;
    void setBusy(bool busy);

    bool busy_ = false;
    std::optional<DateTime> lastCreatedAt_;

protected:
    // Last, so that it dies first.
    Liveness liveness_{"ConnectionFormController"};
};

}  // namespace ferrolin
