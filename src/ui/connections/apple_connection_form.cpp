/*
 * Builds the App Store tab on the shared connection form: a card with label, key ID, issuer ID and
 * private-key inputs and a test-and-save button, which is handed to the base through setAddCard.
 * Pressing the button runs submit. submit sends the four texts through the Apple controller by way
 * of the base's perform, and empties the inputs only when the resulting notice is a success.
 */
#include "ui/connections/apple_connection_form.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "models/text_limits.h"
#include "state/connections/apple_connection_form_controller.h"
#include "ui/connections/connection_field.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_typography.h"
#include "ui/screen_context.h"
#include "utils/localization.h"

namespace ferrolin {

AppleConnectionForm::AppleConnectionForm(const ScreenContext& context, std::function<void()> onSuccess, QWidget* parent)
    : ConnectionFormView(context,
                         new AppleConnectionFormController(context.scope, context.localization.messageTranslator()),
                         {.bulkTitle = LocalizationKeys::connectionsAppleBulkImportTitle,
                          .storeName = LocalizationKeys::appStore,
                          .removeMessage = LocalizationKeys::removeAppleCredentials},
                         std::move(onSuccess), parent)
    , apple_(static_cast<AppleConnectionFormController*>(&controller()))
{
    const Localization& localization = context.localization;
    auto* card = new QWidget;
    QVBoxLayout* column = appColumn(card, 16);
    column->addWidget(styledLabel(localization.tr(LocalizationKeys::connectionsAddAppleAccount),
                                  AppTextRole{.style = &AppTypography::cardTitle}));
    const QString optionalLabel = localization.tr(LocalizationKeys::connectionsAccountLabelOptionalPlaceholder);
    label_ = field(optionalLabel, optionalLabel);
    keyId_ = field(localization.tr(LocalizationKeys::apiKeyId), localization.tr(LocalizationKeys::apiKeyIdHint));
    issuerId_ = field(localization.tr(LocalizationKeys::issuerId), localization.tr(LocalizationKeys::issuerIdHint));
    // The load button is made before the private-key field because it becomes that field's
    // trailing widget. It takes privateKey_ by reference, which is still null here, and reads it
    // only when clicked, after the next line has assigned it.
    QPushButton* loadKey = keyFileButton(privateKey_, std::nullopt);
    // Three to eight lines make this a text box, so the paste and load buttons sit on their own
    // row beneath it.
    privateKey_ = field(localization.tr(LocalizationKeys::privateKey),
                        localization.tr(LocalizationKeys::privateKeyHint), 3, 8, loadKey);
    label_->setObjectName(QStringLiteral("apple-label"));
    // Only the label gets a length limit. limitLength acts only on one-line inputs, which the
    // label is, since it keeps the default of one line.
    label_->limitLength(kMaxLabelLength, localization);
    keyId_->setObjectName(QStringLiteral("apple-key-id"));
    issuerId_->setObjectName(QStringLiteral("apple-issuer-id"));
    privateKey_->setObjectName(QStringLiteral("apple-private-key"));
    for (ConnectionField* each : {label_, keyId_, issuerId_, privateKey_}) {
        column->addWidget(each);
    }
    column->addWidget(submitButton([this] { spawn(this, submit(), "saving an App Store account"); }));
    auto* surface = new AppSurface(card);
    surface->setObjectName(QStringLiteral("apple-add-account"));
    setAddCard(surface);
}

QCoro::Task<> AppleConnectionForm::submit()
{
    const QPointer<AppleConnectionForm> self(this);
    AppleAccountInput input{.label = label_->text().toStdString(),
                            .keyId = keyId_->text().toStdString(),
                            .issuerId = issuerId_->text().toStdString(),
                            .privateKey = privateKey_->text().toStdString()};
    // Passing true lets a success notice also call the form's onSuccess callback, before the
    // fields are cleared below.
    const std::optional<ConnectionNotice> notice = co_await perform(apple_->submit(std::move(input)), true);
    // On a warning or an error, or when the form was destroyed during the wait, the typed values
    // are left in place so they can be corrected.
    if (!self || !notice || notice->tone != ConnectionNotice::Tone::success) {
        co_return;
    }
    for (ConnectionField* each : {label_, keyId_, issuerId_, privateKey_}) {
        each->clear();
    }
}

}  // namespace ferrolin
