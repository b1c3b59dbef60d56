#pragma once

#include "state/connections/connection_form_controller.h"

namespace ferrolin {

// What the Google Play form holds when the user tests and saves.
struct GoogleAccountInput {
    std::string label;
    std::string serviceAccountJson;
    std::vector<std::string> packages;
};

// The package names typed into the Google Play form before its account exists.
struct PackageDraft {
    std::vector<std::string> packages;
    // The input's text after the add: cleared once its name was taken.
    std::string input;
    std::optional<ConnectionNotice> notice;

    bool operator==(const PackageDraft&) const = default;
};

// The form's add: one name per add (separators are not split), checked against Google's rule,
// ignored when already listed in any case.
[[nodiscard]] PackageDraft addDraftPackage(std::vector<std::string> packages, const std::string& input);

// The Google Play tab: adds an account after Google accepted its service-account key, and
// reports the outcome to the error log under the installation's user id.
class GoogleConnectionFormController : public ConnectionFormController {
    Q_OBJECT
public:
    GoogleConnectionFormController(AppScope& scope, MessageTranslator translate, QObject* parent = nullptr);

    // Tests the key and saves the account with its package names; the first account of the store
    // becomes primary and fills the single-account keys. The notice comes after the report.
    [[nodiscard]] QCoro::Task<std::optional<ConnectionNotice>> submit(GoogleAccountInput input);

protected:
    [[nodiscard]] ImportFile parseImport(const std::string& text) const override;
    [[nodiscard]] QCoro::Task<bool> testCredentials(const std::vector<TokenValue>& tokens) override;

private:
    [[nodiscard]] QCoro::Task<> report(bool connected, std::string connectionId);
};

}  // namespace ferrolin
