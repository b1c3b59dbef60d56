#pragma once

#include "state/connections/connection_form_controller.h"

namespace ferrolin {

// What the App Store form's inputs hold when the user tests and saves.
struct AppleAccountInput {
    std::string label;
    std::string keyId;
    std::string issuerId;
    std::string privateKey;
};

// The App Store tab: adds an account after App Store Connect accepted its key.
class AppleConnectionFormController : public ConnectionFormController {
    Q_OBJECT
public:
    AppleConnectionFormController(AppScope& scope, MessageTranslator translate, QObject* parent = nullptr);

    // Tests the key (a signed request) and saves the account; the first account of the store
    // becomes primary and fills the single-account keys. A success notice means the inputs may
    // be cleared; on any other outcome nothing was written and the inputs keep their text.
    [[nodiscard]] QCoro::Task<std::optional<ConnectionNotice>> submit(AppleAccountInput input);

protected:
    [[nodiscard]] ImportFile parseImport(const std::string& text) const override;
    [[nodiscard]] QCoro::Task<bool> testCredentials(const std::vector<TokenValue>& tokens) override;
};

}  // namespace ferrolin
