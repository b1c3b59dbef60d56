/*
 * Provides the shared body of a store's connection tab. It holds a header with a logo, a title and
 * a connected-count badge, the ConnectedAccountList, a bulk import card, and an add-account card
 * that the subclass supplies through setAddCard. The view owns its controller, re-renders whenever
 * the controller changes, and sends every controller action through perform. perform runs the
 * action as a screen action, shows the resulting notice as a toast and may call onSuccess_.
 * Subclasses build their inputs with field, keyFileButton and submitButton before calling
 * setAddCard, so that its render picks up their buttons' busy state.
 */
#include "ui/connections/connection_form_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "state/app_scope.h"
#include "state/connections_controller.h"
#include "state/watch.h"
#include "ui/connections/connected_account_list.h"
#include "ui/connections/connection_field.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_typography.h"
#include "ui/notification_service.h"
#include "ui/screen_action.h"
#include "ui/screen_context.h"
#include "ui/widgets/platform_logo.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// Drops the notice that perform returns, so the action can be spawned as a task with no result;
// perform has already shown the notice.
QCoro::Task<> discardNotice(QCoro::Task<std::optional<ConnectionNotice>> action)
{
    (void)co_await std::move(action);
}

}  // namespace

ConnectionFormView::ConnectionFormView(const ScreenContext& context, ConnectionFormController* controller,
                                       ConnectionFormTexts texts, std::function<void()> onSuccess, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , controller_(controller)
    , texts_(texts)
    , onSuccess_(std::move(onSuccess))
{
    // Reparenting hands the controller to this view, so Qt deletes it along with the view.
    controller_->setParent(this);
    const Localization& localization = context.localization;
    const bool apple = controller_->platform() == StorePlatform::apple;
    const QString store = localization.tr(apple ? LocalizationKeys::apple : LocalizationKeys::google);
    column_ = appColumn(this, 16);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(
        new PlatformLogo(apple ? PlatformLogoType::apple : PlatformLogoType::google, 18, std::nullopt, store));
    title_ = styledLabel(
        localization.tr(LocalizationKeys::connectionsAccountsTitle, {{QStringLiteral("platform"), store}}),
        AppTextRole{.style = &AppTypography::sectionTitle});
    header->addWidget(title_, 1);
    // countHolder_ keeps a column of its own, so render can swap the count badge without
    // rebuilding the header.
    countHolder_ = new QWidget(this);
    (void)appColumn(countHolder_);
    header->addWidget(countHolder_);
    column_->addLayout(header);

    list_ = new ConnectedAccountList(
        {.setPrimary =
             [this](const AppConnection& account) {
                 // Setting an account as primary never closes the form, so perform gets false.
                 spawn(this, discardNotice(perform(controller_->setPrimary(account), false)),
                       "making an account primary");
             },
         .remove
         = [this](const AppConnection& account) { spawn(this, confirmAndRemove(account), "removing an account"); },
         .below = {}},
        localization, this);
    list_->setObjectName(QStringLiteral("connected-accounts"));
    column_->addWidget(list_);

    auto* bulk = new QWidget;
    QVBoxLayout* bulkColumn = appColumn(bulk, 8);
    bulkColumn->addWidget(
        styledLabel(localization.tr(texts.bulkTitle), AppTextRole{.style = &AppTypography::cardTitle}));
    QLabel* description = styledLabel(localization.tr(LocalizationKeys::connectionsBulkDescription,
                                                      {{QStringLiteral("platform"), localization.tr(texts.storeName)}}),
                                      AppTextRole{.style = &AppTypography::caption});
    description->setWordWrap(true);
    bulkColumn->addWidget(description);
    auto* bulkButtons = new QHBoxLayout;
    bulkButtons->setSpacing(8);
    QPushButton* download
        = appButton(localization.tr(LocalizationKeys::connectionsDownloadTemplate), AppButtonVariant::outline, [this] {
              spawn(this, discardNotice(perform(controller_->downloadTemplate(), false)), "saving an import template");
          });
    download->setObjectName(QStringLiteral("connections-download-template"));
    QPushButton* import
        = appButton(localization.tr(LocalizationKeys::connectionsImportJson), AppButtonVariant::primary, [this] {
              // Importing passes true, so a successful import also calls onSuccess_; a template
              // download does not.
              spawn(this, discardNotice(perform(controller_->importJson(), true)), "importing accounts");
          });
    import->setObjectName(QStringLiteral("connections-import-json"));
    bulkButtons->addWidget(download, 1);
    bulkButtons->addWidget(import, 1);
    bulkColumn->addLayout(bulkButtons);
    // render disables these two buttons while the controller is busy.
    busyButtons_ = {download, import};
    auto* bulkCard = new AppSurface(bulk, AppSurfaceOptions{.selected = true});
    bulkCard->setObjectName(QStringLiteral("connections-bulk-card"));
    column_->addWidget(bulkCard);

    // Every controller change redraws the list, the count badge and the button states.
    watch(*controller_, this, [this] { render(); });
}

ConnectionFormView::~ConnectionFormView() = default;

void ConnectionFormView::setAddCard(QWidget* card)
{
    // The add card goes below the bulk card. Rendering at once applies the current busy state to
    // the submit buttons registered before this call.
    column_->addWidget(card);
    render();
}

ConnectionField* ConnectionFormView::field(QString label, QString placeholder, int minLines, int maxLines,
                                           QWidget* trailing)
{
    // Fields built here never run a submit on Enter and never hide their text, so Enter moves
    // focus onward.
    return new ConnectionField({.label = std::move(label),
                                .placeholder = std::move(placeholder),
                                .minLines = minLines,
                                .maxLines = maxLines,
                                .trailing = trailing,
                                .onSubmit = {},
                                .secret = false},
                               context_.scope, context_.localization);
}

QPushButton* ConnectionFormView::submitButton(std::function<void()> onPressed)
{
    QPushButton* button = appButton(context_.localization.tr(LocalizationKeys::testAndSaveConnection),
                                    AppButtonVariant::primary, std::move(onPressed));
    button->setObjectName(QStringLiteral("connections-test-and-save"));
    button->setIcon(AppIcon::icon(AppIconRole::check));
    // The idle text key is stored with the button so render can restore it once the controller is
    // no longer busy.
    submitButtons_.emplace_back(button, LocalizationKeys::testAndSaveConnection);
    return button;
}

QPushButton* ConnectionFormView::keyFileButton(ConnectionField*& target, std::optional<std::string> extension)
{
    QPushButton* button = appButton(
        context_.localization.tr(LocalizationKeys::connectionsLoadKeyFile), AppButtonVariant::ghost,
        [this, &target, extension] { spawn(this, fillFromKeyFile(target, extension), "loading a key file"); });
    button->setObjectName(QStringLiteral("connections-load-key-file"));
    return button;
}

void ConnectionFormView::render()
{
    const std::vector<AppConnection> accounts = controller_->listedAccounts();
    const bool busy = controller_->busy();
    // With no accounts, the whole list, search row included, is hidden.
    list_->setVisible(!accounts.empty());
    list_->setAccounts(accounts, busy);
    // Later: a render follows the controller, which can change inside a click on this form.
    clearLayout(countHolder_->layout(), LayoutClearing::later);
    countHolder_->layout()->addWidget(
        new AppStatusBadge(context_.localization.tr(LocalizationKeys::connectionsConnectedCount,
                                                    {{QStringLiteral("count"), QString::number(accounts.size())}}),
                           AppIconRole::success, AppStatusTone::neutral));
    for (QPushButton* button : busyButtons_) {
        button->setEnabled(!busy);
    }
    for (const auto& [button, idle] : submitButtons_) {
        button->setEnabled(!busy);
        button->setText(context_.localization.tr(busy ? LocalizationKeys::testingConnection : idle));
        // While busy, each submit button reads as testing and shows a running icon; otherwise it
        // shows its own idle text and a check.
        button->setIcon(AppIcon::icon(busy ? AppIconRole::running : AppIconRole::check));
    }
}

void ConnectionFormView::showNotice(const ConnectionNotice& notice)
{
    // The notice text is translated here, and the tone then picks a success, warning or error
    // toast.
    const QString text = context_.localization.trText(notice.text);
    switch (notice.tone) {
    case ConnectionNotice::Tone::success:
        context_.notifications.showSuccess(this, text);
        break;
    case ConnectionNotice::Tone::warning:
        context_.notifications.showWarning(this, text);
        break;
    case ConnectionNotice::Tone::error:
        context_.notifications.showError(this, text);
        break;
    }
}

QCoro::Task<> ConnectionFormView::keepNotice(QCoro::Task<std::optional<ConnectionNotice>> action,
                                             std::optional<ConnectionNotice>& notice)
{
    // runScreenAction takes a task with no result, so the notice is written into perform's local
    // variable. That variable outlives this task because perform awaits it.
    notice = co_await std::move(action);
}

QCoro::Task<std::optional<ConnectionNotice>>
ConnectionFormView::perform(QCoro::Task<std::optional<ConnectionNotice>> action, bool closesOnSuccess)
{
    const QPointer<ConnectionFormView> self(this);
    std::optional<ConnectionNotice> notice;
    ScreenActionOptions options{.failureKey = LocalizationKeys::connectionsActionFailed,
                                .localization = &context_.localization,
                                .notifications = &context_.notifications};
    const ScreenActionOutcome outcome
        = co_await runScreenAction(this, keepNotice(std::move(action), notice), std::move(options));
    // perform shows no notice and returns nullopt when the view is gone, when the screen action
    // failed (its options carry the failure key and the notifier for that case), or when the
    // action gave no notice.
    if (!self || !outcome.succeeded() || !notice) {
        co_return std::nullopt;
    }
    showNotice(*notice);
    // Only a success tone with closesOnSuccess set calls onSuccess_. For example, an import that
    // ends in a warning shows its toast and skips onSuccess_.
    if (closesOnSuccess && notice->tone == ConnectionNotice::Tone::success && onSuccess_) {
        onSuccess_();
    }
    co_return notice;
}

QCoro::Task<> ConnectionFormView::confirmAndRemove(AppConnection account)
{
    // A remove click while the controller is busy is dropped before any dialog opens.
    if (controller_->busy()) {
        co_return;
    }
    const QPointer<ConnectionFormView> self(this);
    const Localization& localization = context_.localization;
    const bool confirmed = co_await showAppConfirmDialog(
        this, localization.tr(LocalizationKeys::removeConnection), localization.tr(texts_.removeMessage),
        localization.tr(LocalizationKeys::delete_), localization.tr(LocalizationKeys::cancel));
    // If the dialog is cancelled, or the view is destroyed while it is open, nothing is removed.
    if (!self || !confirmed) {
        co_return;
    }
    (void)co_await perform(controller_->remove(std::move(account)), false);
}

QCoro::Task<> ConnectionFormView::fillFromKeyFile(QPointer<ConnectionField> target,
                                                  std::optional<std::string> extension)
{
    const QPointer<ConnectionFormView> self(this);
    const PickedText picked = co_await controller_->pickKeyFile(std::move(extension));
    // Either the view or the target field may be gone after the picker returns.
    if (!self || !target) {
        co_return;
    }
    // A refusal is shown as a notice, and a picked text replaces the field's whole content. When
    // neither is present, nothing changes.
    if (picked.refusal) {
        showNotice(*picked.refusal);
    } else if (picked.text) {
        target->setText(QString::fromStdString(*picked.text));
    }
}

}  // namespace ferrolin
