/*
 * Builds the Google Play tab on top of ConnectionFormView. The constructor hands the base a new
 * GoogleConnectionFormController, then builds the add-account card: a label field, a
 * service-account key field with its file button, and a package entry row whose names collect in
 * packages_ and show as removable chips. The account list asks cardFor for a package card under
 * each account, and cards_ keeps one card per account id so it can be reused. submit sends label,
 * key and packages through perform and empties the card only after a success notice, and only if
 * the form still exists.
 */
#include "ui/connections/google_connection_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "models/text_limits.h"
#include "state/connections/google_connection_form_controller.h"
#include "ui/connections/connected_account_list.h"
#include "ui/connections/connection_field.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/flow_layout.h"
#include "ui/screen_context.h"
#include "ui/widgets/google_package_manager_card.h"
#include "utils/localization.h"

namespace ferrolin {

GoogleConnectionForm::GoogleConnectionForm(const ScreenContext& context, std::function<void()> onSuccess,
                                           QWidget* parent)
    : ConnectionFormView(context,
                         new GoogleConnectionFormController(context.scope, context.localization.messageTranslator()),
                         {.bulkTitle = LocalizationKeys::connectionsGoogleBulkImportTitle,
                          .storeName = LocalizationKeys::playStore,
                          .removeMessage = LocalizationKeys::removeGoogleCredentials},
                         std::move(onSuccess), parent)
    , google_(static_cast<GoogleConnectionFormController*>(&controller()))
{
    const Localization& localization = context.localization;
    // The list calls this for each account it shows; the cards are children of this form and are
    // kept in cards_ by account id.
    accountList()->setBelow([this](const AppConnection& account) { return cardFor(account); });

    auto* card = new QWidget;
    QVBoxLayout* column = appColumn(card, 16);
    column->addWidget(styledLabel(localization.tr(LocalizationKeys::connectionsAddGoogleAccount),
                                  AppTextRole{.style = &AppTypography::cardTitle}));
    const QString optionalLabel = localization.tr(LocalizationKeys::connectionsAccountLabelOptionalPlaceholder);
    label_ = field(optionalLabel, optionalLabel);
    // The button is made first because the key field takes it as its trailing widget; it gets key_
    // by reference while key_ is still null, and the field is assigned to that member on the next
    // line.
    QPushButton* loadKey = keyFileButton(key_, "json");
    key_ = field(localization.tr(LocalizationKeys::serviceAccountJson),
                 localization.tr(LocalizationKeys::serviceAccountJsonHint), 6, 12, loadKey);
    label_->setObjectName(QStringLiteral("google-label"));
    label_->limitLength(kMaxLabelLength, localization);
    key_->setObjectName(QStringLiteral("google-service-account"));
    column->addWidget(label_);
    column->addWidget(key_);

    auto* packageRow = new QHBoxLayout;
    packageRow->setSpacing(12);
    // Built directly, not with field(), whose parameters have no onSubmit: pressing Enter here
    // adds the typed name, just as the add button does.
    package_ = new ConnectionField({.label = localization.tr(LocalizationKeys::packageNameOptionalLabel),
                                    .placeholder = localization.tr(LocalizationKeys::packageNameHint),
                                    .minLines = 1,
                                    .maxLines = 1,
                                    .trailing = nullptr,
                                    .onSubmit = [this] { addPackage(); },
                                    .secret = false},
                                   context.scope, localization);
    package_->setObjectName(QStringLiteral("google-package"));
    packageRow->addWidget(package_, 1);
    QPushButton* add = appButton(localization.tr(LocalizationKeys::connectionsAddPackage), AppButtonVariant::primary,
                                 [this] { addPackage(); });
    add->setObjectName(QStringLiteral("google-add-package"));
    packageRow->addWidget(add, 0, Qt::AlignBottom);
    column->addLayout(packageRow);
    chips_ = new QWidget;
    // Not kept in a variable: with chips_ as its parent it becomes chips_'s layout, which
    // renderPackages reads back through chips_->layout().
    new FlowLayout(chips_, 8, 8);
    column->addWidget(chips_);
    column->addSpacing(8);
    column->addWidget(submitButton([this] { spawn(this, submit(), "saving a Google Play account"); }));
    auto* surface = new AppSurface(card);
    surface->setObjectName(QStringLiteral("google-add-account"));
    setAddCard(surface);
    // packages_ starts empty, so this shows the caption saying that package names are optional.
    renderPackages();
}

GooglePackageManagerCard* GoogleConnectionForm::packageCard(const std::string& accountId) const
{
    // Uses find, not operator[], so asking about an unlisted account adds no entry; a card deleted
    // since it was stored reads as null through QPointer::data().
    const auto found = cards_.find(accountId);
    return found == cards_.end() ? nullptr : found->second.data();
}

QWidget* GoogleConnectionForm::cardFor(const AppConnection& account)
{
    // operator[] adds an empty QPointer for a new id, so a card is created on the first call and
    // reused after that; a card deleted in the meantime reads as null and is made again.
    QPointer<GooglePackageManagerCard>& card = cards_[account.id];
    if (card) {
        card->setAccount(account);
    } else {
        card = new GooglePackageManagerCard(context_, account, std::nullopt, {}, this);
        card->setProperty("accountId", QString::fromStdString(account.id));
    }
    return card;
}

void GoogleConnectionForm::addPackage()
{
    // addDraftPackage works from the current list and the typed text; a notice means the name was
    // refused, and list and field stay as they are.
    const PackageDraft draft = addDraftPackage(packages_, package_->text().toStdString());
    if (draft.notice) {
        showNotice(*draft.notice);
        return;
    }
    packages_ = draft.packages;
    // The field is cleared only when the draft's input comes back empty; otherwise the typed text
    // stays in place.
    if (draft.input.empty()) {
        package_->clear();
    }
    renderPackages();
}

void GoogleConnectionForm::setPackages(std::vector<std::string> packages)
{
    packages_ = std::move(packages);
    renderPackages();
}

void GoogleConnectionForm::removePackage(const std::string& name)
{
    // std::erase removes every equal entry, so any duplicates of the name go together.
    std::erase(packages_, name);
    renderPackages();
}

void GoogleConnectionForm::renderPackages()
{
    QLayout* flow = chips_->layout();
    // Takes items from the front until none remain. Each chip is hidden at once but deleted later,
    // because this runs from removePackage inside a chip's own click handler, and deleting the
    // chip now would destroy it during its own signal.
    while (QLayoutItem* item = flow->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (packages_.empty()) {
        flow->addWidget(styledLabel(context_.localization.tr(LocalizationKeys::connectionsPackageNamesOptional),
                                    AppTextRole{.style = &AppTypography::caption}));
        return;
    }
    for (const std::string& name : packages_) {
        // The name is captured by value, so a click removes exactly that name even after packages_
        // has changed.
        QPushButton* chip
            = appButton(QString::fromStdString(name), AppButtonVariant::outline, [this, name] { removePackage(name); });
        chip->setObjectName(QStringLiteral("google-package-chip"));
        chip->setIcon(AppIcon::icon(AppIconRole::close));
        // Right-to-left puts the close icon after the name.
        chip->setLayoutDirection(Qt::RightToLeft);
        chip->setToolTip(context_.localization.tr(LocalizationKeys::connectionsPackagesRemove));
        flow->addWidget(chip);
    }
}

QCoro::Task<> GoogleConnectionForm::submit()
{
    // The form can be deleted while perform is awaited, for example by a tab switch or a language
    // rebuild; the QPointer shows afterwards whether this still exists.
    const QPointer<GoogleConnectionForm> self(this);
    // The input is read before the await, so edits made during the request do not change what is
    // sent.
    GoogleAccountInput input{
        .label = label_->text().toStdString(), .serviceAccountJson = key_->text().toStdString(), .packages = packages_};
    const std::optional<ConnectionNotice> notice = co_await perform(google_->submit(std::move(input)), true);
    // On a failure or warning the fields keep their contents for correction; they are cleared only
    // after a success notice.
    if (!self || !notice || notice->tone != ConnectionNotice::Tone::success) {
        co_return;
    }
    for (ConnectionField* each : {label_, key_, package_}) {
        each->clear();
    }
    packages_.clear();
    renderPackages();
}

}  // namespace ferrolin
