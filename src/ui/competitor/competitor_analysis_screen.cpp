/*
 * Runs competitor price lookups for one app and shows the results. The user types an app id and
 * ticks app prices and/or in-app purchase prices; startFetch hands these to
 * CompetitorAnalysisController. The screen watches the controller and redraws its results column
 * on every change, showing loading progress, an error banner, an empty state or the result. A
 * language change rebuilds the whole page but keeps what was typed and ticked. The result's
 * actions run as coroutines through runScreenAction; each holds a QPointer to the screen and
 * checks it after every await before touching the screen again.
 */
#include "ui/competitor/competitor_analysis_screen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "foundation/locale_format.h"
#include "logic/competitor/competitor_screen_rules.h"
#include "services/support/task_helpers.h"
#include "state/app_scope.h"
#include "state/competitor/competitor_analysis_controller.h"
#include "state/watch.h"
#include "ui/competitor/competitor_ui_support.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_scroll_area.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/navigator.h"
#include "ui/notification_service.h"
#include "ui/screen_action.h"
#include "ui/widgets/network_image.h"
#include "ui/widgets/store_switch.h"
#include "utils/currency_format.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// The chevron's side in pixels; the purchases under a market are indented by this plus
// kDisclosureTextGap.
constexpr int kDisclosureIconSize = 16;
// What a push button leaves between its icon and its text.
constexpr int kDisclosureTextGap = 4;

// Every screen action reports failures with its own message key, through the context's
// localization and notification service.
ScreenActionOptions actionOptions(const ScreenContext& context, LocalizationKeys failureKey)
{
    return {.failureKey = failureKey, .localization = &context.localization, .notifications = &context.notifications};
}

QWidget* sectionTitle(const QString& text)
{
    return styledLabel(text, AppTextRole{.style = &AppTypography::sectionTitle});
}

// A row of a price list: the market over a caption, and the price at the end.
QWidget* priceRow(const QString& title, const QString& caption, const QString& price)
{
    // The text column gets stretch factor 1, so the price badge is pushed to the row's end. An
    // empty caption adds no second line, so the title stands alone.
    auto* row = new QWidget;
    QHBoxLayout* layout = appRow(row, 12);
    auto* texts = new QWidget;
    QVBoxLayout* column = appColumn(texts, 2);
    column->addWidget(styledLabel(title, AppTextRole{.style = &AppTypography::bodyStrong}));
    if (!caption.isEmpty()) {
        column->addWidget(styledLabel(caption, competitorCaptionRole()));
    }
    layout->addWidget(texts, 1);
    auto* pill = new AppStatusBadge(price, AppIconRole::info, AppStatusTone::neutral);
    layout->addWidget(pill, 0, Qt::AlignVCenter);
    return row;
}

// The chevron of a country's disclosure row: pointing to the reading end when closed, down when open.
QIcon disclosureIcon(bool open)
{
    if (open) {
        return AppIcon::icon(AppIconRole::chevronDown);
    }
    return AppIcon::icon(QGuiApplication::isRightToLeft() ? AppIconRole::chevronLeft : AppIconRole::chevronRight);
}

// A market by its name in the user's language; its code where the locale data names none.
QString countryName(const std::string& iso2, const QString& locale)
{
    // regionDisplayName yields an optional; when it is empty, the raw code is shown instead, so a
    // code such as "XK" with no name in the locale data reads "XK".
    return QString::fromStdString(regionDisplayName(iso2, locale.toStdString()).value_or(iso2));
}

// One country of the in-app purchase card: a full-width disclosure row (chevron and market, the
// purchase count at the end, where the price pills of the rows below end too) over its
// purchases, indented under the market's name.
QWidget* iapCountryTile(const IapCountryPrices& row, const QString& locale)
{
    // The tile's name carries the market's code, so the code "DE" names it "iap-country-DE".
    auto* tile = new QWidget;
    tile->setObjectName(QStringLiteral("iap-country-") + QString::fromStdString(row.countryCode));
    QVBoxLayout* tileColumn = appColumn(tile, 4);
    auto* titleRow = new QWidget;
    QHBoxLayout* titleLayout = appRow(titleRow, 12);
    // The button is checkable, and its checked state is the tile's open state, which the toggled
    // connection below follows.
    auto* toggle = new QPushButton(countryName(row.countryCode, locale));
    toggle->setProperty("variant", QStringLiteral("ghost"));
    toggle->setCheckable(true);
    toggle->setIcon(disclosureIcon(false));
    toggle->setIconSize(QSize(kDisclosureIconSize, kDisclosureIconSize));
    // The code lines up with the purchase names below it, not centred in the row, and the chevron
    // starts at the card's edge, where the other cards start their rows.
    toggle->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 6px 8px 6px 0px; }"
                       "QPushButton:disabled { border-color: transparent; background: transparent; }"));
    // Expanding lets the button fill the row, so the count badge sits at the far end in line with
    // the price badges of the purchase rows.
    toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A market without purchases has nothing to open.
    toggle->setEnabled(!row.items.empty());
    titleLayout->addWidget(toggle, 1);
    // The badge counts the market's purchases and still shows 0 on a disabled row.
    titleLayout->addWidget(
        new AppStatusBadge(QString::number(row.items.size()), AppIconRole::info, AppStatusTone::neutral), 0,
        Qt::AlignVCenter);
    tileColumn->addWidget(titleRow);
    auto* items = new QWidget;
    QVBoxLayout* itemColumn = appColumn(items, 8);
    // Under the code: the chevron and the gap the button leaves before its text.
    itemColumn->setContentsMargins(kDisclosureIconSize + kDisclosureTextGap, 0, 0, 4);
    for (const IAPItem& item : row.items) {
        // The amount is formatted in its currency only when both the amount and the currency code
        // are present; otherwise the store's own price text is shown unchanged.
        const QString shown = item.priceAmount && item.currencyCode
            ? formatCurrency(*item.currencyCode, *item.priceAmount)
            : QString::fromStdString(item.price);
        itemColumn->addWidget(priceRow(QString::fromStdString(item.name), {}, shown));
    }
    // Purchases start hidden, matching the unchecked toggle and the closed chevron set above.
    items->setVisible(false);
    // Using items as the context object drops the connection when the list is destroyed; the
    // chevron and the list's visibility change together on each toggle.
    QObject::connect(toggle, &QPushButton::toggled, items, [toggle, items](bool open) {
        toggle->setIcon(disclosureIcon(open));
        items->setVisible(open);
    });
    tileColumn->addWidget(items);
    return tile;
}

}  // namespace

// The controller is built from the app scope, and the scope's HTTP client loads app icons in
// buildResult.
CompetitorAnalysisScreen::CompetitorAnalysisScreen(const ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , controller_(std::make_unique<CompetitorAnalysisController>(context.scope))
    , http_(&context.scope.makeHttpClient())
{
    setObjectName(QStringLiteral("competitor-analysis-page"));
    (void)appColumn(this);
    buildPage();
    // render runs on every controller change and once here, so the first state is drawn without
    // waiting for a change.
    watch(*controller_, this, [this] { render(); });
    render();
}

// Every text is set when the page is built: a language switch builds it again, with what was
// typed and chosen, and the results of the controller drawn anew.
void CompetitorAnalysisScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange || page_ == nullptr) {
        return;
    }
    // The inputs are read from the old page before buildPage replaces the pointers appId_,
    // appPrices_ and iapPrices_ with new widgets.
    const QString appId = appId_->text();
    const bool appPrices = appPrices_->isChecked();
    const bool iapPrices = iapPrices_->isChecked();
    // Later, not now: the event goes on to the old page's children once this returns.
    page_->hide();
    // Hiding keeps the old page from showing beside the new one until its deferred deletion.
    page_->deleteLater();
    buildPage();
    appId_->setText(appId);
    appPrices_->setChecked(appPrices);
    iapPrices_->setChecked(iapPrices);
    // The results column is new and empty, so render fills it again from the controller's current
    // state.
    render();
}

// The body is built first, then wrapped in a scroll area and placed in a page scaffold with a
// header. results_ is replaced here, so render always draws into the current page.
void CompetitorAnalysisScreen::buildPage()
{
    const Localization& localization = context_.localization;
    auto* body = new QWidget;
    QVBoxLayout* column = appColumn(body, 16);
    column->setContentsMargins(0, 12, 0, 24);
    column->addWidget(buildInputSection());
    fetch_ = appButton(localization.tr(LocalizationKeys::fetchPrices), AppButtonVariant::primary,
                       [this] { startFetch(); });
    fetch_->setObjectName(QStringLiteral("fetch-prices"));
    column->addWidget(fetch_);
    auto* results = new QWidget;
    results->setObjectName(QStringLiteral("competitor-results"));
    results_ = appColumn(results, 16);
    column->addWidget(results);
    column->addStretch(1);

    auto* scroll = new AppScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal scrolling and a resizable widget, the body takes the viewport's width and
    // wrapped labels break within it.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);

    auto* watchlist
        = new AppIconButton(AppIconRole::preview, localization.tr(LocalizationKeys::featureUxCompetitorWatchlist),
                            [this] { showRoute(this, context_, kCompetitorWatchlistRoute); });
    watchlist->setObjectName(QStringLiteral("open-watchlist"));
    auto* header = new AppPageHeader(
        {.title = localization.tr(LocalizationKeys::competitorAnalysis), .actions = {watchlist}}, localization);
    // The scaffold does not scroll, because the body already sits in its own scroll area, which
    // the tray is also pointed at.
    page_ = new AppPageScaffold({.body = scroll, .header = header, .scrollable = false});
    declareTrayPlace(*page_, {.scrollView = scroll});
    layout()->addWidget(page_);
}

CompetitorAnalysisScreen::~CompetitorAnalysisScreen() = default;

QWidget* CompetitorAnalysisScreen::buildInputSection()
{
    const Localization& localization = context_.localization;
    auto* body = new QWidget;
    QVBoxLayout* column = appColumn(body, 10);
    // The store picker, the app id field and the two data checkboxes sit in one surface.
    column->addWidget(styledLabel(localization.tr(LocalizationKeys::strategiesPlatformLabel), competitorCaptionRole()));
    // The App Store is the only store offered; Google Play shows why it cannot be chosen.
    auto* platforms = new StoreSwitch(localization, QStringLiteral("competitor-store-"), {});
    platforms->setUnavailable(StorePlatform::google,
                              localization.tr(LocalizationKeys::featureUxCompetitorNotSupported));
    column->addWidget(platforms);

    appId_ = new QLineEdit;
    appId_->setObjectName(QStringLiteral("app-id"));
    appId_->setPlaceholderText(localization.tr(LocalizationKeys::appIdHint));
    appId_->addAction(AppIcon::icon(AppIconRole::search), QLineEdit::LeadingPosition);
    // Return in the field starts a fetch, just like the fetch button.
    connect(appId_, &QLineEdit::returnPressed, this, [this] { startFetch(); });
    column->addWidget(appId_);

    column->addWidget(styledLabel(localization.tr(LocalizationKeys::selectDataToFetch), competitorCaptionRole()));
    appPrices_ = new AppCheckBox(localization.tr(LocalizationKeys::fetchAppPricesOption));
    appPrices_->setObjectName(QStringLiteral("fetch-app-prices"));
    appPrices_->setChecked(true);
    iapPrices_ = new AppCheckBox(localization.tr(LocalizationKeys::fetchIapPricesOption));
    iapPrices_->setObjectName(QStringLiteral("fetch-iap-prices"));
    // Both kinds of data are ticked by default.
    iapPrices_->setChecked(true);
    column->addWidget(appPrices_);
    column->addWidget(iapPrices_);
    return new AppSurface(body);
}

// Any focused widget loses focus before the inputs are read.
void CompetitorAnalysisScreen::startFetch()
{
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    const auto started
        = controller_->fetch(appId_->text().toStdString(), appPrices_->isChecked(), iapPrices_->isChecked());
    // Only a start refused for lack of data types is reported here, reusing the prompt to select
    // data; every other state reaches the screen through the watch and render.
    if (started == CompetitorAnalysisController::FetchStart::noDataTypes) {
        context_.notifications.showWarning(this, context_.localization.tr(LocalizationKeys::selectDataToFetch));
    }
}

// The branches are exclusive and checked in order: loading, then error, then no result yet, then
// the result. The column is cleared first, so each call shows exactly one of them.
void CompetitorAnalysisScreen::render()
{
    const Localization& localization = context_.localization;
    const CompetitorFetchState state = controller_->state();
    // The fetch button stays disabled while a fetch runs, so a second one cannot start over it.
    fetch_->setEnabled(!state.isLoading);
    clearCompetitorColumn(results_);
    if (state.isLoading) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("competitor-loading"));
        QVBoxLayout* column = appColumn(box, 10);
        QLabel* status
            = styledLabel(competitorText(localization, competitorStatusMessageKey(state.statusCode), state.statusArgs),
                          AppTextRole{});
        status->setAlignment(Qt::AlignHCenter);
        status->setWordWrap(true);
        column->addWidget(status);
        auto* bar = new QProgressBar;
        bar->setTextVisible(false);
        // The range 0–1000 lets a fraction drive the bar finely: a fraction of 0.375 sets the
        // value 375.
        bar->setRange(0, 1000);
        bar->setValue(static_cast<int>(competitorProgressFraction(state.progress, state.total) * 1000.0));
        column->addWidget(bar);
        // Beside the bar, the raw counts read like "3 / 8".
        QLabel* count
            = styledLabel(QString::number(state.progress) + QStringLiteral(" / ") + QString::number(state.total),
                          competitorCaptionRole());
        count->setObjectName(QStringLiteral("competitor-progress"));
        count->setAlignment(Qt::AlignHCenter);
        column->addWidget(count);
        results_->addWidget(box);
        return;
    }
    if (state.errorCode) {
        auto* banner = new AppInlineBanner(
            localization.tr(LocalizationKeys::fetchFailed),
            competitorText(localization, competitorErrorMessageKey(*state.errorCode), state.errorArgs),
            AppStatusTone::destructive);
        banner->setObjectName(QStringLiteral("competitor-error"));
        results_->addWidget(banner);
        return;
    }
    if (!state.result) {
        auto* empty
            = new AppEmptyState(AppIconRole::preview, localization.tr(LocalizationKeys::competitorAnalysis), {});
        empty->setObjectName(QStringLiteral("competitor-nothing-yet"));
        results_->addWidget(empty);
        return;
    }
    results_->addWidget(buildResult(*state.result));
}

// The result reads top to bottom: a partial-results banner when overallStatus is "partial", the
// app's card, the action buttons, then the country price list and the in-app purchase card, each
// only when it has entries.
QWidget* CompetitorAnalysisScreen::buildResult(const CompetitorPriceResult& result)
{
    const Localization& localization = context_.localization;
    auto* box = new QWidget;
    QVBoxLayout* column = appColumn(box, 16);
    if (result.overallStatus == "partial") {
        auto* partial = new AppInlineBanner(localization.tr(LocalizationKeys::featureUxCompetitorPartialTitle),
                                            localization.tr(LocalizationKeys::featureUxCompetitorPartialResults),
                                            AppStatusTone::destructive);
        partial->setObjectName(QStringLiteral("competitor-partial"));
        column->addWidget(partial);
    }

    auto* appBody = new QWidget;
    QHBoxLayout* appRowLayout = appRow(appBody, 12);
    auto* placeholder = new AppIconView(AppIconRole::apps, 48);
    // An empty icon URL counts as none. Only with a URL is the placeholder handed to NetworkImage;
    // otherwise it is shown directly.
    if (result.app.iconUrl && !result.app.iconUrl->empty()) {
        auto* icon = new NetworkImage(*http_, QString::fromStdString(*result.app.iconUrl), QSize(48, 48), placeholder);
        icon->setObjectName(QStringLiteral("competitor-app-icon"));
        appRowLayout->addWidget(icon, 0, Qt::AlignTop);
    } else {
        appRowLayout->addWidget(placeholder, 0, Qt::AlignTop);
    }
    auto* names = new QWidget;
    QVBoxLayout* nameColumn = appColumn(names, 4);
    // A result without a name shows the localized "unknown app" text.
    QLabel* name = styledLabel(result.app.name ? QString::fromStdString(*result.app.name)
                                               : localization.tr(LocalizationKeys::featureUxCompetitorUnknownApp),
                               AppTextRole{.style = &AppTypography::sectionTitle});
    name->setObjectName(QStringLiteral("competitor-app-name"));
    name->setWordWrap(true);
    nameColumn->addWidget(name);
    if (result.app.developerName) {
        nameColumn->addWidget(styledLabel(QString::fromStdString(*result.app.developerName), competitorCaptionRole()));
    }
    appRowLayout->addWidget(names, 1);
    column->addWidget(new AppSurface(appBody));

    column->addWidget(sectionTitle(localization.tr(LocalizationKeys::commonActions)));
    auto* actions = new QWidget;
    auto* actionColumn = appColumn(actions, 8);
    // Each action is spawned as a detached task with a label, so the button's click handler
    // returns at once.
    QPushButton* add
        = appButton(localization.tr(LocalizationKeys::featureUxCompetitorAddWatchlist), AppButtonVariant::outline,
                    [this] { spawn(this, addToWatchlist(), "CompetitorAnalysis.addToWatchlist"); });
    add->setObjectName(QStringLiteral("add-to-watchlist"));
    actionColumn->addWidget(add);
    QPushButton* fromPrices
        = appButton(localization.tr(LocalizationKeys::createStrategyFromPrices), AppButtonVariant::outline,
                    [this] { spawn(this, createStrategy(), "CompetitorAnalysis.createStrategy"); });
    fromPrices->setObjectName(QStringLiteral("create-strategy-from-prices"));
    // Without an app price there is no base to measure against.
    fromPrices->setEnabled(!result.prices.empty());
    actionColumn->addWidget(fromPrices);
    // The in-app purchase strategy is offered only when the result has purchase items.
    if (hasIapItems(result)) {
        QPushButton* fromIap
            = appButton(localization.tr(LocalizationKeys::createStrategyFromIap), AppButtonVariant::outline,
                        [this] { spawn(this, promptIapStrategy(), "CompetitorAnalysis.promptIapStrategy"); });
        fromIap->setObjectName(QStringLiteral("create-strategy-from-iap"));
        actionColumn->addWidget(fromIap);
    }
    column->addWidget(actions);

    if (!result.prices.empty()) {
        auto* countries = new QWidget;
        countries->setObjectName(QStringLiteral("competitor-countries"));
        QVBoxLayout* list = appColumn(countries, 8);
        // The heading counts the markets, for example "Countries (12)".
        list->addWidget(sectionTitle(localization.tr(LocalizationKeys::countries) + QStringLiteral(" (")
                                     + QString::number(result.prices.size()) + QStringLiteral(")")));
        for (const CountryPrice& price : result.prices) {
            list->addWidget(priceRow(countryName(price.countryCode, localization.locale()),
                                     QString::fromStdString(price.countryCode + " \u00B7 " + price.currency),
                                     formatCurrency(price.currency, price.price)));
        }
        column->addWidget(new AppSurface(countries));
    }
    if (result.iapPrices && !result.iapPrices->empty()) {
        auto* iaps = new QWidget;
        iaps->setObjectName(QStringLiteral("competitor-iap-prices"));
        QVBoxLayout* list = appColumn(iaps, 8);
        list->addWidget(sectionTitle(localization.tr(LocalizationKeys::iapPricesByCountry)));
        for (const IapCountryPrices& row : *result.iapPrices) {
            list->addWidget(iapCountryTile(row, localization.locale()));
        }
        column->addWidget(new AppSurface(iaps));
    }
    return box;
}

// The screen may be destroyed while the action runs, so the success notice is shown only if self
// is still set and the action succeeded.
QCoro::Task<> CompetitorAnalysisScreen::addToWatchlist()
{
    const QPointer<CompetitorAnalysisScreen> self(this);
    const ScreenActionOptions options = actionOptions(context_, LocalizationKeys::connectionsActionFailed);
    const ScreenActionOutcome outcome = co_await runScreenAction(this, controller_->addToWatchlist(), options);
    if (self && outcome.succeeded()) {
        context_.notifications.showSuccess(
            this, context_.localization.tr(LocalizationKeys::featureUxCompetitorWatchlistAdded));
    }
}

// The controller's outcome is stored in outcome_ rather than returned, because runScreenAction
// reports only whether the task failed; callers reset outcome_ beforehand and read it afterwards.
// A name picks the in-app purchase strategy; no name builds the strategy from the app prices.
QCoro::Task<> CompetitorAnalysisScreen::storeStrategy(std::optional<std::string> iapName)
{
    if (iapName) {
        outcome_ = std::make_unique<CompetitorActionOutcome>(co_await controller_->createIapStrategy(*iapName));
    } else {
        outcome_ = std::make_unique<CompetitorActionOutcome>(co_await controller_->createStrategyFromPrices());
    }
}

// The outcome's tone picks the notification kind, and its message is translated here.
void CompetitorAnalysisScreen::report(const CompetitorActionOutcome& outcome)
{
    const QString message = context_.localization.trText(outcome.message);
    switch (outcome.tone) {
    case CompetitorActionOutcome::Tone::success:
        context_.notifications.showSuccess(this, message);
        break;
    case CompetitorActionOutcome::Tone::warning:
        context_.notifications.showWarning(this, message);
        break;
    case CompetitorActionOutcome::Tone::error:
        context_.notifications.showError(this, message);
        break;
    }
}

// outcome_ is cleared first, so an outcome left from an earlier run is never reported if this one
// fails before storing.
QCoro::Task<> CompetitorAnalysisScreen::createStrategy()
{
    const QPointer<CompetitorAnalysisScreen> self(this);
    outcome_.reset();
    const ScreenActionOptions options = actionOptions(context_, LocalizationKeys::strategiesSaveFailed);
    const ScreenActionOutcome outcome = co_await runScreenAction(this, storeStrategy(std::nullopt), options);
    // Nothing is reported if the screen is gone, the action failed, or no outcome was stored.
    if (!self || !outcome.succeeded() || !outcome_) {
        co_return;
    }
    report(*outcome_);
    // A new strategy closes the screen, but only when there is a screen below to return to.
    if (outcome_->created && context_.navigator.canPop()) {
        context_.navigator.pop();
    }
}

// A copy of the current result supplies the package names; with no result or no names, a warning
// is shown and no sheet opens.
QCoro::Task<> CompetitorAnalysisScreen::promptIapStrategy()
{
    const QPointer<CompetitorAnalysisScreen> self(this);
    const Localization& localization = context_.localization;
    const std::optional<CompetitorPriceResult> result = controller_->state().result;
    const std::vector<std::string> names = result ? collectIapPackageNames(*result) : std::vector<std::string>{};
    if (names.empty()) {
        context_.notifications.showWarning(this, localization.tr(LocalizationKeys::noIapPackagesFound));
        co_return;
    }
    // The builder captures the names by value because the sheet calls it after this point. Each
    // option closes the sheet with its own name as the sheet's result.
    const AppSheetBodyBuilder chooser = [names](AppDetailSheet& sheet) {
        auto* body = new QWidget;
        QVBoxLayout* column = appColumn(body, 8);
        for (const std::string& name : names) {
            const QString text = QString::fromStdString(name);
            QPushButton* option = appButton(text, AppButtonVariant::ghost, [&sheet, text] { sheet.close(text); });
            option->setObjectName(QStringLiteral("iap-option"));
            column->addWidget(option);
        }
        column->addStretch(1);
        return body;
    };
    const QString title = localization.tr(LocalizationKeys::selectIapPackage);
    const std::optional<QVariant> chosen = co_await showAppDetailSheet(this, title, QString(), chooser);
    // A dismissed sheet or an empty choice ends the flow without creating anything.
    if (!self || !chosen || chosen->toString().isEmpty()) {
        co_return;
    }
    outcome_.reset();
    const ScreenActionOptions options = actionOptions(context_, LocalizationKeys::strategiesSaveFailed);
    // After the same reset as createStrategy, the chosen name goes to storeStrategy; unlike
    // createStrategy, success here reports the outcome but never pops the screen.
    const ScreenActionOutcome outcome
        = co_await runScreenAction(this, storeStrategy(chosen->toString().toStdString()), options);
    if (self && outcome.succeeded() && outcome_) {
        report(*outcome_);
    }
}

}  // namespace ferrolin
