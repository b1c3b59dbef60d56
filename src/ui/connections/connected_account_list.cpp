/*
 * Shows one store's connected accounts as a column of cards under an optional search row. It
 * rebuilds every card from the stored accounts whenever the accounts, the busy flag, the search
 * text or the search state change. setAccounts stores the list and the busy flag, and the search
 * controls toggle searchOpen_; every path ends in rebuild, which tears down the old cards and lays
 * out the filtered ones. Each card's buttons call the caller's setPrimary or remove with a copy of
 * its account. Widgets supplied through below are placed after their card and survive rebuilds,
 * because they belong to the caller.
 */
#include "ui/connections/connected_account_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "logic/connections/connection_rules.h"
#include "models/text_limits.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_typography.h"
#include "ui/widgets/platform_logo.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// A dynamic property that marks a widget returned by below, so rebuild hides that widget instead
// of deleting it.
constexpr const char* kKeptByCaller = "ferrolinKeptByCaller";

QWidget* accountCard(const AppConnection& account, bool busy, const ConnectedAccountListActions& actions,
                     const Localization& localization)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const QString store = localization.tr(account.platform == StorePlatform::apple ? LocalizationKeys::apple
                                                                                   : LocalizationKeys::google);
    row->addWidget(
        new PlatformLogo(account.platform == StorePlatform::apple ? PlatformLogoType::apple : PlatformLogoType::google,
                         24, std::nullopt, store),
        0, Qt::AlignTop);
    QVBoxLayout* column = appColumn(nullptr, 6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(
        new AppElidedLabel(QString::fromStdString(account.label), AppTextRole{.style = &AppTypography::bodyStrong}), 1);
    if (account.isPrimary) {
        titleRow->addWidget(new AppStatusBadge(localization.trKey(QStringLiteral("common.primary")), AppIconRole::check,
                                               AppStatusTone::info));
    }
    column->addLayout(titleRow);
    // The identifier line appears only when the account has one and it is not empty.
    if (account.accountIdentifier && !account.accountIdentifier->empty()) {
        column->addWidget(new AppElidedLabel(QString::fromStdString(*account.accountIdentifier),
                                             AppTextRole{.style = &AppTypography::caption}));
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Each lambda captures the account by value, so the handler still holds it after a rebuild has
    // discarded the list it came from.
    QPushButton* primary
        = appButton(localization.trKey(QStringLiteral("connections.set_primary")), AppButtonVariant::outline,
                    [action = actions.setPrimary, account] { action(account); });
    primary->setObjectName(QStringLiteral("account-set-primary"));
    // Set-primary stays disabled while busy, and also on the account that is already primary.
    primary->setEnabled(!busy && !account.isPrimary);
    QPushButton* remove = appButton(localization.trKey(QStringLiteral("disconnect")), AppButtonVariant::destructive,
                                    [action = actions.remove, account] { action(account); });
    remove->setObjectName(QStringLiteral("account-disconnect"));
    remove->setEnabled(!busy);
    buttons->addWidget(primary);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    column->addLayout(buttons);
    row->addLayout(column, 1);
    auto* card = new AppSurface(content);
    card->setObjectName(QStringLiteral("connected-account"));
    card->setProperty("accountId", QString::fromStdString(account.id));
    return card;
}

}  // namespace

ConnectedAccountList::ConnectedAccountList(ConnectedAccountListActions actions, const Localization& localization,
                                           QWidget* parent)
    : QWidget(parent)
    , actions_(std::move(actions))
    , localization_(localization)
{
    QVBoxLayout* column = appColumn(this, 12);
    searchRow_ = new QWidget(this);
    auto* searchLayout = new QHBoxLayout(searchRow_);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(8);
    searchField_ = new QWidget(searchRow_);
    auto* fieldLayout = new QHBoxLayout(searchField_);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->setSpacing(8);
    search_ = new QLineEdit(searchField_);
    search_->setMaxLength(kMaxSearchLength);
    search_->setObjectName(QStringLiteral("account-search"));
    search_->setPlaceholderText(localization.tr(LocalizationKeys::appListSearchAccountsPlaceholder));
    search_->setClearButtonEnabled(true);
    search_->addAction(AppIcon::icon(AppIconRole::search), QLineEdit::LeadingPosition);
    // Every keystroke rebuilds the cards, filtering them against the new text.
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    fieldLayout->addWidget(search_, 1);
    fieldLayout->addWidget(new AppIconButton(AppIconRole::close, localization.tr(LocalizationKeys::commonClose),
                                             [this] { closeSearch(); }));
    openSearch_ = new AppIconButton(AppIconRole::search, localization.tr(LocalizationKeys::connectionsSearchAccounts),
                                    [this] { openSearch(); });
    openSearch_->setObjectName(QStringLiteral("account-search-open"));
    searchLayout->addWidget(searchField_, 1);
    searchLayout->addStretch(0);
    searchLayout->addWidget(openSearch_, 0, Qt::AlignRight);
    column->addWidget(searchRow_);
    cards_ = new QWidget(this);
    cardsLayout_ = appColumn(cards_, 12);
    column->addWidget(cards_);
    // The text field starts hidden. rebuild then shows either the field or the open button,
    // depending on searchOpen_.
    searchField_->hide();
}

void ConnectedAccountList::setAccounts(std::vector<AppConnection> accounts, bool busy)
{
    accounts_ = std::move(accounts);
    busy_ = busy;
    rebuild();
}

void ConnectedAccountList::openSearch()
{
    searchOpen_ = true;
    rebuild();
    // Focus is set after rebuild because the field only becomes visible there, and a hidden widget
    // cannot take focus.
    search_->setFocus();
}

void ConnectedAccountList::closeSearch()
{
    // searchOpen_ is cleared before the text, so the rebuild fired by clearing already sees the
    // search as closed. The explicit rebuild covers a field that was already empty, where clear
    // emits no change.
    searchOpen_ = false;
    search_->clear();
    search_->clearFocus();
    rebuild();
}

void ConnectedAccountList::setSearchText(const QString& text)
{
    // A changed text emits textChanged, which rebuilds through the connection made in the
    // constructor.
    search_->setText(text);
}

void ConnectedAccountList::rebuild()
{
    // showsAccountSearch decides from the account count alone whether the search row appears. The
    // field and the open button are each shown only when it does.
    const bool searchable = showsAccountSearch(accounts_.size());
    searchRow_->setVisible(searchable);
    searchField_->setVisible(searchable && searchOpen_);
    openSearch_->setVisible(searchable && !searchOpen_);
    // Empties the layout from the front. Each widget is hidden at once so it disappears now, and
    // is deleted later so that a card whose own button started this rebuild is not destroyed while
    // its click is still running.
    while (QLayoutItem* item = cardsLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // What `below` gives belongs to the caller, who keeps it across rebuilds.
            if (!widget->property(kKeptByCaller).toBool()) {
                widget->deleteLater();
            }
        }
        // takeAt hands the layout item itself to the caller, so it is deleted here whatever
        // happens to its widget.
        delete item;
    }
    const std::vector<AppConnection> shown = filterAccounts(accounts_, search_->text().toStdString());
    // An empty result, whether from a search with no match or from having no accounts at all, gets
    // a single no-match card in place of the list.
    if (shown.empty()) {
        auto* empty = new AppSurface(styledLabel(localization_.tr(LocalizationKeys::appListNoAccountsMatchSearch),
                                                 AppTextRole{.style = &AppTypography::caption}));
        empty->setObjectName(QStringLiteral("accounts-no-match"));
        cardsLayout_->addWidget(empty);
        return;
    }
    for (const AppConnection& account : shown) {
        cardsLayout_->addWidget(accountCard(account, busy_, actions_, localization_));
        if (actions_.below) {
            if (QWidget* below = actions_.below(account)) {
                below->setProperty(kKeptByCaller, true);
                cardsLayout_->addWidget(below);
                // The call to show is needed because the teardown above hid this widget if it
                // appeared in the previous rebuild.
                below->show();
            }
        }
    }
}

}  // namespace ferrolin
