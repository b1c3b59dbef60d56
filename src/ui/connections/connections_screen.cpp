#include "ui/connections/connections_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

#include "foundation/errors.h"
#include "logic/connected_stores.h"
#include "state/app_scope.h"
#include "state/computed.h"
#include "state/connections_controller.h"
#include "state/state_cell.h"
#include "state/watch.h"
#include "ui/connections/apple_connection_form.h"
#include "ui/connections/connection_field.h"
#include "ui/connections/google_connection_form.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/async_view.h"
#include "ui/design_system/navigator.h"
#include "ui/screen_context.h"
#include "ui/widgets/store_switch.h"
#include "utils/localization.h"

namespace ferrolin {

ConnectionsScreen::ConnectionsScreen(const ScreenContext& context, std::optional<int> initialTab, bool popOnSuccess,
                                     QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , popOnSuccess_(popOnSuccess)
    , selectedTab_(initialTab == 1 ? 1 : 0)
    , followsAccounts_(!initialTab.has_value())
{
    setObjectName(QStringLiteral("connections-page"));
    (void)appColumn(this);
    buildPage();

    Computed<bool>* googleFlag = nullptr;
    try {
        googleFlag = &context.scope.shouldShowGooglePlayProvider();
    } catch (const StateError&) {
        // A scope without remote configuration has no flag: as with a failed flag, the tab shows.
    }
    const auto follow = [this, googleFlag] {
        // Loading or failed counts as shown, so the tab does not flicker away.
        const bool* shown = googleFlag == nullptr ? nullptr : googleFlag->value().valueOrNull();
        const bool google = shown == nullptr || *shown;
        if (google != googleShown_ || form_ == nullptr) {
            googleShown_ = google;
            showForm();
        }
    };
    if (googleFlag != nullptr) {
        watch(*googleFlag, this, follow);
    }
    follow();
    watch(context.scope.connectionsProvider(), this, [this] { openOnTheConnectedStore(); });
    openOnTheConnectedStore();
}

void ConnectionsScreen::openOnTheConnectedStore()
{
    const std::vector<AppConnection>* accounts = context_.scope.connectionsProvider().state().dataOrNull();
    if (!followsAccounts_ || accounts == nullptr) {
        return;
    }
    // Once: a form the user works in never switches under them when an account comes or goes.
    followsAccounts_ = false;
    // The only store with accounts, else the store the other pages show (first the one the
    // settings name).
    const StorePlatform shown = context_.scope.selectedPlatformProvider().get();
    selectTab(openingStore(*accounts, name(shown)) == StorePlatform::google ? 1 : 0);
}

// Every text is set when the page is built: a language switch builds it again, and the form of
// the same tab takes what was typed into the one it replaces.
void ConnectionsScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange || page_ == nullptr) {
        return;
    }
    QHash<QString, QString> typed;
    for (const ConnectionField* field : page_->findChildren<ConnectionField*>()) {
        typed.insert(field->objectName(), field->text());
    }
    std::vector<std::string> packages;
    if (const auto* google = qobject_cast<const GoogleConnectionForm*>(form_)) {
        packages = google->packages();
    }
    // Later, not now: the event goes on to the old page's children once this returns.
    page_->hide();
    page_->deleteLater();
    form_ = nullptr;
    buildPage();
    showForm();
    for (ConnectionField* field : page_->findChildren<ConnectionField*>()) {
        if (const auto text = typed.find(field->objectName()); text != typed.end() && !text->isEmpty()) {
            field->setText(*text);
        }
    }
    if (auto* google = qobject_cast<GoogleConnectionForm*>(form_); google != nullptr && !packages.empty()) {
        google->setPackages(std::move(packages));
    }
}

void ConnectionsScreen::buildPage()
{
    const Localization& localization = context_.localization;
    auto* body = new QWidget;
    QVBoxLayout* column = appColumn(body, 16);
    auto* notice
        = new AppInlineBanner(localization.tr(onThisPlatform(LocalizationKeys::credentialsStoredLocally,
                                                             LocalizationKeys::credentialsStoredLocallyComputer)),
                              localization.tr(onThisPlatform(LocalizationKeys::tokensNeverLeaveDevice,
                                                             LocalizationKeys::tokensNeverLeaveDeviceComputer)),
                              AppStatusTone::success);
    notice->setObjectName(QStringLiteral("connections-security-notice"));
    column->addWidget(notice);

    tabBar_ = new QWidget(body);
    tabBar_->setObjectName(QStringLiteral("connections-tabs"));
    auto* tabs = new QHBoxLayout(tabBar_);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(8);
    column->addWidget(tabBar_);

    formHolder_ = new QWidget;
    (void)appColumn(formHolder_);
    auto* view
        = new AsyncView(formHolder_, localization, {.failureKey = LocalizationKeys::failedToLoad, .skeletonLines = 6});
    view->bind(context_.scope.connectionsProvider(), [](const std::vector<AppConnection>&) {});
    column->addWidget(view);
    column->addStretch(1);

    auto* help = new AppIconButton(AppIconRole::help, localization.tr(LocalizationKeys::helpAndSupport),
                                   [this] { showRoute(this, context_, kHelpRoute); });
    help->setObjectName(QStringLiteral("connections-help"));
    page_ = new AppPageScaffold(
        {.body = body,
         .header = new AppPageHeader({.title = localization.tr(LocalizationKeys::connections), .actions = {help}},
                                     localization),
         .stickyActionBar = nullptr,
         .scrollable = true,
         .narrow = false});
    layout()->addWidget(page_);
}

bool ConnectionsScreen::showsTabBar() const
{
    return googleShown_;
}

void ConnectionsScreen::selectTab(int tab)
{
    followsAccounts_ = false;
    if (tab != selectedTab_) {
        selectedTab_ = tab == 1 ? 1 : 0;
        showForm();
    }
}

void ConnectionsScreen::showForm()
{
    tabBar_->setVisible(googleShown_);
    const int shownTab = googleShown_ ? selectedTab_ : 0;
    auto* stores = tabBar_->findChild<StoreSwitch*>();
    if (stores == nullptr) {
        stores
            = new StoreSwitch(context_.localization, QStringLiteral("connections-tab-"),
                              [this](StorePlatform platform) { selectTab(platform == StorePlatform::google ? 1 : 0); });
        tabBar_->layout()->addWidget(stores);
        static_cast<QHBoxLayout*>(tabBar_->layout())->addStretch(1);
    }
    stores->present(shownTab == 1 ? StorePlatform::google : StorePlatform::apple);
    if (form_ != nullptr) {
        // Later, not now: this runs inside the click on a store tab, and on a routed page the
        // mouse drag gesture that delivers the click still counts on the form's scrolled areas,
        // each with a drag of its own. The form leaves the page at once all the same.
        formHolder_->layout()->removeWidget(form_);
        form_->hide();
        form_->deleteLater();
        form_ = nullptr;
    }
    std::function<void()> onSuccess;
    if (popOnSuccess_) {
        onSuccess = [navigator = &context_.navigator] { navigator->pop(true); };
    }
    if (shownTab == 1) {
        form_ = new GoogleConnectionForm(context_, std::move(onSuccess), formHolder_);
    } else {
        form_ = new AppleConnectionForm(context_, std::move(onSuccess), formHolder_);
    }
    formHolder_->layout()->addWidget(form_);
}

}  // namespace ferrolin
