/*
 * Lists the store apps of the connected accounts in account groups, on one tab per store. The page
 * has an app search, an account search, account chips, a fold-all button, a package-names card on
 * the Google tab, and a sync-errors dialog. The controller holds the state, and watch ties its
 * changes to render, which redraws the banner, tabs, filter bar, package card and list in turn.
 * buildPage builds the frame once, and again on a language change, keeping both searches. The list
 * is built lazily, growing with scrolling and resizes. Refreshes run as coroutines guarded by
 * QPointer; a refresh asked for during a sync waits until that sync ends.
 */
#include "ui/apps/app_list_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "logic/apps/app_list_rules.h"
#include "models/text_limits.h"
#include "services/platform/url_opener.h"
#include "services/support/task_helpers.h"
#include "state/app_scope.h"
#include "state/apps/app_list_controller.h"
#include "state/watch.h"
#include "ui/apps/app_icon_client.h"
#include "ui/apps/app_tile.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_scroll_area.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_text_limit.h"
#include "ui/design_system/async_view.h"
#include "ui/design_system/flow_layout.h"
#include "ui/notification_service.h"
#include "ui/screen_action.h"
#include "ui/widgets/google_package_manager_card.h"
#include "ui/widgets/platform_logo.h"
#include "ui/widgets/store_switch.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// Below this width each search field of the filter bar takes the whole row.
constexpr int kFullWidthFieldsBelow = 760;
// Fixed widths of the app and account searches on a wide filter bar; eventFilter applies them.
constexpr int kAppSearchWidth = 280;
constexpr int kAccountSearchWidth = 250;
// Width of the sync errors panel's content. The panel's width adds 48 on top for its 24-pixel
// padding on each side.
constexpr int kSyncDialogWidth = 480;

}  // namespace

// Links to the Android Publisher API page of the console for one project. The number becomes the
// `project` query item, fully percent-encoded: "123" gives
// "...androidpublisher.googleapis.com?project=123".
QString googleCloudConsoleUrl(const std::string& projectNumber)
{
    QUrl url(QStringLiteral("https://console.cloud.google.com/apis/library/androidpublisher.googleapis.com"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("project"), qt(projectNumber));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

void showSyncErrorsDialog(QWidget* context, const ScreenContext& screen, const SyncErrorsDialogContent& content)
{
    // Without an overlay host above `context`, no dialog is shown and nothing is reported.
    AppOverlayHost* host = AppOverlayHost::of(context);
    if (host == nullptr) {
        return;
    }
    const Localization& localization = screen.localization;
    const QString title = localization.tr(LocalizationKeys::appListSyncErrorsTitle);
    auto* barrier = new AppModalBarrier(title);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("sync-errors-dialog"));
    auto* column = appColumn(body, 8);
    QLabel* heading = plainLabel(title, AppTextRole{&AppTypography::sectionTitle});
    column->addWidget(heading);
    QLabel* description = plainLabel(localization.tr(LocalizationKeys::appListSyncErrorsDescription),
                                     AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::mutedForeground)});
    description->setWordWrap(true);
    column->addWidget(description);
    // One line is shown per listed error; any errors left out are counted in moreCount below.
    for (const std::string& line : content.lines) {
        QLabel* item = plainLabel(localization.tr(LocalizationKeys::appListErrorItem, {{"error", qt(line)}}),
                                  AppTextRole{&AppTypography::body});
        item->setObjectName(QStringLiteral("sync-error-line"));
        item->setWordWrap(true);
        column->addWidget(item);
    }
    if (content.moreCount > 0) {
        QLabel* more = plainLabel(
            localization.tr(LocalizationKeys::appListMoreErrors, {{"count", QString::number(content.moreCount)}}),
            AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
        more->setObjectName(QStringLiteral("sync-errors-more"));
        column->addWidget(more);
    }
    column->addSpacing(8);
    auto* buttons = new QWidget;
    auto* flow = new FlowLayout(buttons);
    flow->setRowAlignment(Qt::AlignRight);
    // The console button appears only when the content names a project number.
    if (content.projectNumber) {
        const std::string url = googleCloudConsoleUrl(*content.projectNumber).toStdString();
        UrlOpener* opener = &screen.scope.urlOpenerProvider();
        QPushButton* console = appButton(localization.tr(LocalizationKeys::appListOpenGoogleCloudConsole),
                                         AppButtonVariant::outline, [opener, url, barrier] {
                                             // The dialog stays open; whether the browser opened is not checked.
                                             spawn(
                                                 barrier,
                                                 [](UrlOpener* target, std::string address) -> QCoro::Task<> {
                                                     (void)co_await target->open(std::move(address));
                                                 }(opener, url),
                                                 "AppListScreen.openConsole");
                                         });
        console->setObjectName(QStringLiteral("sync-errors-console"));
        flow->addWidget(console);
    }
    // Hidden now and deleted later, because the pressed button is a child of the barrier and its
    // click is still being handled.
    QPushButton* ok = appButton(localization.tr(LocalizationKeys::commonOk), AppButtonVariant::primary, [barrier] {
        barrier->hide();
        barrier->deleteLater();
    });
    ok->setObjectName(QStringLiteral("sync-errors-ok"));
    flow->addWidget(ok);
    column->addWidget(buttons);

    auto* panel
        = new AppSurface(body, {.variant = AppSurfaceVariant::raised, .padding = QMargins(24, 24, 24, 24)}, barrier);
    barrier->setPanel(panel);
    // Dismissing the barrier closes it the same way OK does.
    QObject::connect(barrier, &AppModalBarrier::dismissed, barrier, [barrier] {
        barrier->hide();
        barrier->deleteLater();
    });
    QObject::connect(barrier, &AppModalBarrier::resized, panel, [barrier, panel] {
        // The panel is at most 528 wide, otherwise the barrier's width less 32, never below 0.
        // Example: a 1000-pixel barrier gives 528, and a 400-pixel one gives 368.
        const int width = std::min(kSyncDialogWidth + 48, std::max(0, barrier->width() - 32));
        // Uses the panel's height for that width when it reports one, else its size hint, capped
        // at the barrier's height. The panel is then centred in the barrier.
        const int height
            = std::min(panel->heightForWidth(width) > 0 ? panel->heightForWidth(width) : panel->sizeHint().height(),
                       barrier->height());
        panel->setGeometry((barrier->width() - width) / 2, (barrier->height() - height) / 2, width, height);
    });
    host->add(barrier);
    // The barrier takes keyboard focus when the dialog opens.
    barrier->setFocus(Qt::OtherFocusReason);
}

// The controller is a child of the screen. App icons go through a caching AppIconClient, so group
// tiles built again reuse icons already fetched.
AppListScreen::AppListScreen(const ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , controller_(new AppListController(context.scope, this))
    , icons_(std::make_unique<AppIconClient>(context.scope.makeHttpClient()))
{
    setObjectName(QStringLiteral("app-list-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildPage();
    // Any change the controller announces redraws the page; the direct call draws the state it
    // holds now.
    watch(*controller_, this, [this] { render(); });
    render();
}

AppListScreen::~AppListScreen() = default;

// Every text is set when the page is built: a language switch builds it again.
void AppListScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // page_ is null only before the first buildPage. buildPage itself keeps both searches and
    // retires the old page, and render then fills the new one.
    if (event->type() == QEvent::LanguageChange && page_ != nullptr) {
        buildPage();
        render();
    }
}

void AppListScreen::buildPage()
{
    const Localization& localization = context_.localization;
    QString appSearch;
    QString accountSearch;
    // On a rebuild both search texts are saved and the old page is retired. packageCard_ is nulled
    // because that card goes with the old page, so renderPackageCard makes a new one.
    if (page_ != nullptr) {
        appSearch = filterBar_->searchField()->text();
        accountSearch = accountSearch_->text();
        // Later, not now: the event goes on to the old page's children once this returns.
        page_->hide();
        page_->deleteLater();
        packageCard_ = nullptr;
    }

    auto* help = new AppIconButton(AppIconRole::help, localization.tr(LocalizationKeys::helpAndSupport),
                                   [this] { showRoute(this, context_, kHelpRoute); });
    help->setObjectName(QStringLiteral("apps-help"));
    // Kept as a member so render can disable it while a sync runs.
    refreshButton_ = new AppIconButton(AppIconRole::refresh, localization.tr(LocalizationKeys::refreshFromStore),
                                       [this] { refresh(); });
    refreshButton_->setObjectName(QStringLiteral("apps-refresh"));
    auto* header = new AppPageHeader({.title = localization.tr(LocalizationKeys::apps),
                                      .trailing = refreshButton_,
                                      .actions = {help},
                                      .compactInlineActions = true,
                                      .showBackButton = false},
                                     localization);

    auto* body = new QWidget;
    auto* column = appColumn(body, 16);
    banner_ = new QWidget;
    (void)appColumn(banner_);
    column->addWidget(banner_);
    tabs_ = new QWidget;
    tabs_->setObjectName(QStringLiteral("apps-store-tabs"));
    (void)new QHBoxLayout(tabs_);
    tabs_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(tabs_);

    // The account filter bar: the app search, the account search and the fold button, then the
    // account chips. Built once so that typing keeps the focus.
    accountSearch_ = new QLineEdit;
    // The account search gets the same length limit and shortened-text hint as the app search.
    limitTextLength(*accountSearch_, kMaxSearchLength, localization.tr(LocalizationKeys::commonTextShortened));
    accountSearch_->setObjectName(QStringLiteral("apps-account-search"));
    accountSearch_->setPlaceholderText(localization.tr(LocalizationKeys::appListSearchAccountsPlaceholder));
    accountSearch_->setClearButtonEnabled(true);
    // The account search only narrows the chips, locally; it never reaches the controller.
    connect(accountSearch_, &QLineEdit::textChanged, this, [this] { renderFilterBar(); });
    // Its text is set in renderFilterBar, which knows whether any group is open.
    foldButton_ = appButton(QString(), AppButtonVariant::outline, [this] {
        controller_->toggleAllGroups(context_.localization.tr(LocalizationKeys::defaultAccount).toStdString());
    });
    foldButton_->setObjectName(QStringLiteral("apps-fold-all"));
    filterBar_ = new AppFilterBar(
        {.searchLabel = localization.tr(LocalizationKeys::appListSearchAppsPlaceholder),
         .summary = QString(),
         .searchCutHint = localization.tr(LocalizationKeys::commonTextShortened),
         .onSearchChanged = [this](const QString& text) { controller_->setSearch(text.toStdString()); },
         .filters = {accountSearch_, foldButton_},
         .fullWidthFieldsBelow = kFullWidthFieldsBelow});
    filterBar_->setObjectName(QStringLiteral("apps-filter-bar"));
    filterBar_->searchField()->setClearButtonEnabled(true);
    // Resizes of the bar reach eventFilter, which sets the field widths.
    filterBar_->installEventFilter(this);
    chips_ = new QWidget;
    chips_->setObjectName(QStringLiteral("apps-account-chips"));
    (void)new FlowLayout(chips_);
    noAccountMatch_ = plainLabel(localization.tr(LocalizationKeys::appListNoAccountsMatchSearch),
                                 AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
    auto* filterInner = new QWidget;
    auto* filterColumn = appColumn(filterInner, 12);
    filterColumn->addWidget(filterBar_);
    filterColumn->addWidget(chips_);
    filterColumn->addWidget(noAccountMatch_);
    filterCard_ = new AppSurface(filterInner);
    column->addWidget(filterCard_);
    packageHolder_ = new QWidget;
    packageHolder_->setObjectName(QStringLiteral("apps-package-names"));
    (void)appColumn(packageHolder_);
    column->addWidget(packageHolder_);

    auto* content = new QWidget;
    // The groups are built as they come near the view and only lengthen the list below it: what
    // shows does not change and is not painted again. The column takes the height of its groups
    // before it lays them out; laid out first in the height the list had, every group shown would
    // be squeezed for a moment and painted twice.
    content->setAttribute(Qt::WA_StaticContents);
    contentColumn_ = appColumn(content, 24);
    // With SetMinimumSize the content is never smaller than its groups ask, so each inserted card
    // lengthens the scrolled widget.
    contentColumn_->setSizeConstraint(QLayout::SetMinimumSize);
    groupsScroll_ = new AppScrollArea;
    groupsScroll_->setObjectName(QStringLiteral("apps-groups"));
    groupsScroll_->setWidgetResizable(true);
    groupsScroll_->setFrameShape(QFrame::NoFrame);
    groupsScroll_->setWidget(content);
    // Each scroll step may bring further groups near the view.
    connect(groupsScroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildGroupsInView(); });
    // Viewport resizes also reach eventFilter, which builds more groups for a taller view.
    groupsScroll_->viewport()->installEventFilter(this);
    view_ = new AsyncView(groupsScroll_, localization, {.failureKey = LocalizationKeys::appListFailedToLoadApps});
    view_->setRetry([this] { refresh(); });
    column->addWidget(view_, 1);

    page_ = new AppPageScaffold({.body = body, .header = header, .scrollable = false});
    declareTrayPlace(*page_, {.scrollView = groupsScroll_});
    layout()->addWidget(page_);
    // What was typed stays: the controller filters by it already.
    filterBar_->searchField()->setText(appSearch);
    // Empty on the first build, when there was no old page to read from.
    accountSearch_->setText(accountSearch);
}

void AppListScreen::refresh()
{
    // spawn is given the screen, and runRefresh receives a QPointer to it.
    spawn(this, runRefresh(this), "AppListScreen.refresh");
}

QCoro::Task<> AppListScreen::runRefresh(QPointer<AppListScreen> self)
{
    // The screen may be gone before the task starts.
    if (!self) {
        co_return;
    }
    if (self->controller_->isSyncing()) {
        // Asked for while a sync runs (package names saved meanwhile, a retry): the sync follows
        // the running one, so that it reads what is there now.
        self->syncAfterCurrent_ = true;
        // render consumes the flag once isSyncing turns false.
        co_return;
    }
    // Failures are sanitised and shown as a toast; nothing reaches the global handler.
    (void)co_await runScreenAction(self, self->refreshAndReport(),
                                   {.failureKey = LocalizationKeys::appListFailedToLoadApps,
                                    .localization = &self->context_.localization,
                                    .notifications = &self->context_.notifications});
}

QCoro::Task<> AppListScreen::refreshAndReport()
{
    const QPointer<AppListScreen> self(this);
    const std::optional<AppListRefreshResult> result = co_await controller_->refresh();
    // A null result or a destroyed screen reports nothing.
    if (!self || !result) {
        co_return;
    }
    const Localization& localization = context_.localization;
    // The store's own name, never the platform's stored name ("google").
    const QString platform = localization.tr(result->platform == StorePlatform::apple ? LocalizationKeys::appStore
                                                                                      : LocalizationKeys::playStore);
    // refreshed and failed each show a toast naming the store. issues opens the errors dialog with
    // the issues passed through the message translator.
    switch (result->report) {
    case AppRefreshReport::refreshed:
        context_.notifications.showSuccess(this,
                                           localization.tr(LocalizationKeys::refreshedApps, {{"platform", platform}}));
        break;
    case AppRefreshReport::failed:
        context_.notifications.showError(
            this, localization.tr(LocalizationKeys::appListRefreshFailed, {{"platform", platform}}));
        break;
    case AppRefreshReport::issues:
        showSyncErrorsDialog(this, context_, syncErrorsDialogContent(result->issues, localization.messageTranslator()));
        break;
    }
}

void AppListScreen::render()
{
    const Localization& localization = context_.localization;
    // Refresh stays disabled while a sync runs.
    refreshButton_->setEnabled(!controller_->isSyncing());
    if (syncAfterCurrent_ && !controller_->isSyncing()) {
        syncAfterCurrent_ = false;
        // On the next turn: the sync that ended is still reporting.
        afterFrame(this, [this] { refresh(); });
    }
    // The banner is rebuilt on every render and shown only while a sync runs.
    clearLayout(banner_->layout());
    if (controller_->isSyncing()) {
        banner_->layout()->addWidget(new AppInlineBanner(localization.tr(LocalizationKeys::refreshFromStore),
                                                         syncingMessage(), AppStatusTone::info));
    }
    banner_->setVisible(controller_->isSyncing());
    // The sections are redrawn from top to bottom, each reading the controller afresh.
    renderTabs();
    renderFilterBar();
    renderPackageCard();
    renderContent();
}

QString AppListScreen::syncingMessage() const
{
    const Localization& localization = context_.localization;
    // Names the selected account when it is among the listed ones. With no selection, or a
    // selection that is not listed, the message covers all accounts.
    for (const AppConnection& account : controller_->listedAccounts()) {
        if (controller_->selectedConnectionId() == account.id) {
            return localization.tr(LocalizationKeys::syncingSelectedAccount, {{"account", qt(account.label)}});
        }
    }
    return localization.tr(LocalizationKeys::syncingAllAccounts);
}

void AppListScreen::renderTabs()
{
    // The switch is created on the first render of each built page and found by type after that; a
    // rebuilt page's new tabs_ has none.
    auto* stores = tabs_->findChild<StoreSwitch*>();
    if (stores == nullptr) {
        stores = new StoreSwitch(context_.localization, QStringLiteral("apps-tab-"), [this](StorePlatform platform) {
            // Changing store also clears both search fields.
            controller_->setPlatform(platform);
            filterBar_->searchField()->clear();
            accountSearch_->clear();
        });
        tabs_->layout()->addWidget(stores);
        static_cast<QHBoxLayout*>(tabs_->layout())->addStretch(1);
    }
    // Marks the controller's current store on every render.
    stores->present(controller_->platform());
}

void AppListScreen::renderFilterBar()
{
    const Localization& localization = context_.localization;
    const std::vector<AppConnection> listed = controller_->listedAccounts();
    // With no listed account, the whole filter card hides and nothing below runs.
    filterCard_->setVisible(!listed.empty());
    if (listed.empty()) {
        return;
    }
    const std::string defaultAccount = localization.tr(LocalizationKeys::defaultAccount).toStdString();
    // The account search and the fold button show only when the controller allows toggling all
    // groups.
    const bool several = controller_->canToggleAllGroups();
    accountSearch_->setVisible(several);
    foldButton_->setVisible(several);
    // The fold button reads "collapse all" while any group is open, and "reopen previous"
    // otherwise.
    foldButton_->setText(localization.tr(controller_->anyGroupOpen(defaultAccount)
                                             ? LocalizationKeys::appListCollapseAll
                                             : LocalizationKeys::appListReopenPrevious));

    clearLayout(chips_->layout());
    // A selected chip is primary and checked. Pressing a chip selects its account id, or all
    // accounts for nullopt.
    const auto addChip = [this](const QString& label, std::optional<std::string> id, bool selected) {
        QPushButton* chip = appButton(label, selected ? AppButtonVariant::primary : AppButtonVariant::outline,
                                      [this, id] { controller_->selectAccount(id); });
        chip->setCheckable(true);
        chip->setChecked(selected);
        chip->setObjectName(QStringLiteral("apps-account-chip"));
        chips_->layout()->addWidget(chip);
    };
    // The All accounts chip comes first, is never filtered by the search, and is selected when no
    // account id is.
    addChip(localization.tr(LocalizationKeys::allAccounts), std::nullopt, !controller_->selectedConnectionId());
    const std::vector<AppConnection> matching = searchAppAccounts(listed, accountSearch_->text().toStdString());
    for (const AppConnection& account : matching) {
        addChip(qt(account.label), account.id, controller_->selectedConnectionId() == account.id);
    }
    // Shown when the account search leaves no chip but All.
    noAccountMatch_->setVisible(matching.empty());
}

void AppListScreen::renderPackageCard()
{
    // Shown only on the Google tab, for the account that packageNameAccount picks from the listed
    // accounts and the current selection. Otherwise the holder hides.
    const std::optional<AppConnection> account = controller_->platform() == StorePlatform::google
        ? packageNameAccount(controller_->listedAccounts(), controller_->selectedConnectionId())
        : std::nullopt;
    packageHolder_->setVisible(account.has_value());
    if (!account) {
        return;
    }
    // The card is made once per built page and afterwards only given the current account. Its save
    // callback returns the refresh task itself rather than spawning it.
    if (packageCard_ == nullptr) {
        // Saved package names are what the next sync reads, so saving syncs the apps at once.
        packageCard_
            = new GooglePackageManagerCard(context_, *account, context_.localization.tr(LocalizationKeys::syncApps),
                                           [this] { return runRefresh(this); });
        packageHolder_->layout()->addWidget(packageCard_);
    } else {
        packageCard_->setAccount(*account);
    }
}

void AppListScreen::renderContent()
{
    // Computed once and captured by reference for the builder, which uses it for the groups and
    // the open group names.
    const std::string defaultAccount = context_.localization.tr(LocalizationKeys::defaultAccount).toStdString();
    view_->present(controller_->catalogue(), [this, &defaultAccount](const std::vector<AppCatalogEntry>&) {
        // Later, not now: a button of the column (sync, clear search) may be the sender whose
        // press led here.
        clearLayout(contentColumn_, LayoutClearing::later);
        // The lazy list starts over: a half-built card is discarded, and the shown groups, the
        // built count and the built height are reset.
        discardPreparedGroup();
        shownGroups_.clear();
        builtGroups_ = 0;
        builtHeight_ = 0;
        // With no entries at all, the empty state offers a sync or a connection, depending on
        // whether any account is listed.
        if (controller_->accountEntries().empty()) {
            contentColumn_->addWidget(buildEmptyState());
            contentColumn_->addStretch(1);
            return;
        }
        std::vector<AppGroup> groups = controller_->groups(defaultAccount);
        // Entries exist but none match the search; the button clears the app search field.
        if (groups.empty()) {
            QPushButton* clear = appButton(context_.localization.tr(LocalizationKeys::commonClearSearch),
                                           AppButtonVariant::outline, [this] { filterBar_->searchField()->clear(); });
            clear->setObjectName(QStringLiteral("apps-clear-search"));
            auto* empty = new AppEmptyState(AppIconRole::search,
                                            context_.localization.tr(LocalizationKeys::appListNoAppsMatchSearch),
                                            QString(), clear);
            empty->setObjectName(QStringLiteral("apps-no-match"));
            contentColumn_->addWidget(empty);
            contentColumn_->addStretch(1);
            return;
        }
        shownGroups_ = std::move(groups);
        // Read now for startGroup, which opens a group only when its name is in this set.
        openGroups_ = controller_->openGroupNames(defaultAccount);
        // The stretch keeps the cards at the top when they are shorter than the view.
        contentColumn_->addStretch(1);
        // Fills the first screens at once; the rest follow as the list scrolls.
        buildGroupsInView();
    });
}

// Adds whole group cards until the built height reaches two viewport heights below the scroll
// position. Then, if this call added no card, it prepares part of the next one.
void AppListScreen::buildGroupsInView()
{
    // Example: scrolled to 300 in a 500-pixel viewport, cards are added until builtHeight_ reaches
    // 1300.
    const int wanted = groupsScroll_->verticalScrollBar()->value() + 2 * groupsScroll_->viewport()->height();
    // The count before this call, used at the end to tell whether the call added a card.
    const std::size_t inList = builtGroups_;
    while (builtGroups_ < shownGroups_.size() && builtHeight_ < wanted) {
        // nullopt finishes the card, including one partly prepared by earlier steps.
        prepareNextGroup(std::nullopt);
        QWidget* surface = prepared_.surface;
        // Cleared so the next prepareNextGroup starts the following group.
        prepared_ = {};
        // A hidden card does not tell the surface around it that it grew.
        surface->layout()->invalidate();
        // Named once it is in the list: until then it is not one of the groups the list shows.
        surface->findChild<QWidget*>(QStringLiteral("apps-group-card"))->setObjectName(QStringLiteral("apps-group"));
        // Before the stretch that closes the column.
        contentColumn_->insertWidget(contentColumn_->count() - 1, surface);
        // An estimate of the list's height: each card's size hint plus the column's 24-pixel
        // spacing.
        builtHeight_ += surface->sizeHint().height() + contentColumn_->spacing();
        ++builtGroups_;
    }
    // A card is a few milliseconds of work, more than a scroll step may take: the one after those
    // in the list is built a couple of tiles a step, so that the step that needs it only puts it
    // in. That step, which shows the card, builds nothing more. Its header counts as a tile.
    constexpr std::size_t kTilesAheadPerStep = 2;
    // Runs only on a call that inserted nothing, so a step that adds a card does no further work.
    if (builtGroups_ < shownGroups_.size() && builtGroups_ == inList) {
        prepareNextGroup(kTilesAheadPerStep);
    }
}

// Builds the card for shownGroups_[builtGroups_], the next group not yet in the list, spending at
// most `pieces`. The header costs one piece and each tile one piece.
void AppListScreen::prepareNextGroup(std::optional<std::size_t> pieces)
{
    const AppGroup& group = shownGroups_[builtGroups_];
    // nullopt gives enough pieces for the header and every tile. Example: an open group of 5
    // prepared 2 pieces a step builds the header and tile 1, then tiles 2 and 3, then tiles 4 and
    // 5.
    std::size_t left = pieces.value_or(group.entries.size() + 1);
    if (prepared_.surface.isNull()) {
        startGroup(group);
        // Starting the card spends one piece on its header.
        --left;
    }
    // A closed or empty group is whole from the start, so only its header is built.
    // prepared_.tiles is the index of the next entry to add.
    while (!prepared_.whole && left > 0) {
        const AppCatalogEntry& entry = group.entries[prepared_.tiles];
        auto* tile = new AppTile(entry, context_.localization, icons_.get(), [this, entry] { openApp(entry); });
        prepared_.column->addWidget(tile);
        // Styled and measured now, inside the card: putting the card in the list then costs little.
        (void)tile->sizeHint();
        ++prepared_.tiles;
        prepared_.whole = prepared_.tiles == group.entries.size();
        --left;
    }
}

void AppListScreen::startGroup(const AppGroup& group)
{
    const Localization& localization = context_.localization;
    const std::string name = group.name;
    // The group is open only if its name is in openGroups_, which renderContent reads.
    const bool open = openGroups_.contains(name);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("apps-group-card"));
    card->setAccessibleName(qt(name));
    auto* column = appColumn(card, 12);

    auto* headerRow = new QWidget;
    auto* row = new QHBoxLayout(headerRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new AppIconView(open ? AppIconRole::chevronDown : AppIconRole::chevronRight, 18));
    QLabel* title = plainLabel(qt(name), AppTextRole{&AppTypography::bodyStrong});
    row->addWidget(title);
    row->addWidget(new AppStatusBadge(
        localization.tr(LocalizationKeys::appListAppsCount, {{"count", QString::number(group.entries.size())}}),
        AppIconRole::apps, AppStatusTone::neutral));
    row->addStretch(1);
    auto* header
        = new AppSurface(headerRow,
                         {.variant = AppSurfaceVariant::interactive,
                          .padding = QMargins(12, 8, 12, 8),
                          .onTap =
                              [this, name] {
                                  // Toggles this group by name, passing the translated default
                                  // account name as every group call does.
                                  controller_->toggleGroup(
                                      name, context_.localization.tr(LocalizationKeys::defaultAccount).toStdString());
                              },
                          .semanticLabel = qt(name)});
    header->setObjectName(QStringLiteral("apps-group-header"));
    column->addWidget(header);
    // A child of the list's content from the start, so that it is styled where it will show. It is
    // not shown until the column takes it.
    auto* surface = new AppSurface(card, {}, contentColumn_->parentWidget());
    // Never less than it asks for: the list grows to hold it.
    surface->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    (void)header->sizeHint();
    // A closed or empty group needs no tiles, so it is whole as soon as its header exists.
    prepared_ = {.surface = surface, .column = column, .tiles = 0, .whole = !open || group.entries.empty()};
}

void AppListScreen::discardPreparedGroup()
{
    // Deleted later, because the surface is already a child of the list's content.
    if (!prepared_.surface.isNull()) {
        prepared_.surface->deleteLater();
    }
    prepared_ = {};
}

bool AppListScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Only resizes are handled here; every event is passed on and none is consumed.
    if (event->type() != QEvent::Resize) {
        return QWidget::eventFilter(watched, event);
    }
    if (watched == filterBar_) {
        // On a wide bar the fields keep their own widths; a narrow one gives each a row, which
        // the bar fills only up to a field's maximum width.
        const bool narrow = filterBar_->width() < kFullWidthFieldsBelow;
        // Example: a bar 700 wide counts as narrow, so both fields may range from 0 to unlimited
        // width. At 800 they are fixed at 280 and 250.
        for (const auto& [field, width] : {std::pair<QWidget*, int>{filterBar_->searchField(), kAppSearchWidth},
                                           std::pair<QWidget*, int>{accountSearch_, kAccountSearchWidth}}) {
            field->setMinimumWidth(narrow ? 0 : width);
            field->setMaximumWidth(narrow ? QWIDGETSIZE_MAX : width);
        }
    } else if (groupsScroll_ != nullptr && watched == groupsScroll_->viewport()) {
        // A taller list shows more groups without a scroll.
        buildGroupsInView();
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* AppListScreen::buildEmptyState()
{
    const Localization& localization = context_.localization;
    // With an account listed, the action is a sync, disabled with the syncing message while a sync
    // runs. With none listed, it opens the connections page.
    const bool anyAccount = !controller_->listedAccounts().empty();
    QPushButton* action = nullptr;
    QString message;
    QString reason;
    if (anyAccount) {
        message = localization.tr(LocalizationKeys::noAppsFound);
        // Always wired: the page is drawn again when a sync ends, but the button must never be
        // one that a press leaves without an answer. While a sync runs it says why it waits.
        action
            = appButton(localization.tr(LocalizationKeys::syncApps), AppButtonVariant::primary, [this] { refresh(); });
        action->setObjectName(QStringLiteral("apps-sync"));
        if (controller_->isSyncing()) {
            reason = syncingMessage();
            action->setEnabled(false);
            action->setToolTip(reason);
        }
    } else {
        message = localization.tr(controller_->platform() == StorePlatform::apple
                                      ? LocalizationKeys::connectAppleAccountToSeeApps
                                      : LocalizationKeys::connectGoogleAccountToSeeApps);
        // On the tab of the store the page asks for.
        const int tab = controller_->platform() == StorePlatform::google ? 1 : 0;
        // tab is 1 for Google and 0 for Apple.
        action = appButton(localization.tr(LocalizationKeys::connections), AppButtonVariant::primary, [this, tab] {
            showRoute(this, context_, kConnectionsRoute, {{QStringLiteral("initialTab"), tab}});
        });
        action->setObjectName(QStringLiteral("apps-connect"));
    }
    auto* empty = new AppEmptyState(AppIconRole::apps, message, reason, action);
    empty->setObjectName(QStringLiteral("apps-empty"));
    return empty;
}

void AppListScreen::openApp(const AppCatalogEntry& entry)
{
    // The catalogue key becomes the route's catalogKey parameter.
    showRoute(this, context_, kAppDetailRoute, {{QStringLiteral("catalogKey"), qt(entry.key())}});
}

}  // namespace ferrolin
