#pragma once

#include "ui/connections/connection_form_view.h"

namespace ferrolin {

class AppleConnectionFormController;

// The App Store tab: the shared form parts and the card that adds an account from its API key.
class AppleConnectionForm : public ConnectionFormView {
    Q_OBJECT
public:
    AppleConnectionForm(const ScreenContext& context, std::function<void()> onSuccess, QWidget* parent = nullptr);

    [[nodiscard]] ConnectionField* labelField() const { return label_; }
    [[nodiscard]] ConnectionField* keyIdField() const { return keyId_; }
    [[nodiscard]] ConnectionField* issuerIdField() const { return issuerId_; }
    [[nodiscard]] ConnectionField* privateKeyField() const { return privateKey_; }

    // Tests and saves what the inputs hold; a success clears them.
    [[nodiscard]] QCoro::Task<> submit();

private:
    AppleConnectionFormController* apple_;
    ConnectionField* label_ = nullptr;
    ConnectionField* keyId_ = nullptr;
    ConnectionField* issuerId_ = nullptr;
    ConnectionField* privateKey_ = nullptr;
};

}  // namespace ferrolin
