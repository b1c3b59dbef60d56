#include "ui/pricing_editor/pricing_editor_screen.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <algorithm>

#include "foundation/clock.h"
#include "foundation/locale_format.h"
#include "logic/pricing_editor/pricing_editor_formatters.h"
#include "services/progress_service.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "state/custom_strategies_controller.h"
#include "state/pricing_editor/editor_store_writer.h"
#include "state/pricing_editor/intro_offer_model.h"
#include "state/pricing_editor/pricing_editor_controller.h"
#include "state/pricing_options_notifier.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/async_list_model.h"
#include "ui/design_system/navigator.h"
#include "ui/notification_service.h"
#include "ui/pricing_editor/base_price_section.h"
#include "ui/pricing_editor/draft_banner.h"
#include "ui/pricing_editor/editor_store_write_widgets.h"
#include "ui/pricing_editor/intro_offer_widgets.h"
#include "ui/pricing_editor/intro_territory_list.h"
#include "ui/pricing_editor/price_history_section.h"
#include "ui/pricing_editor/pricing_editor_shortcut_scope.h"
#include "ui/pricing_editor/pricing_review_sheet.h"
#include "ui/pricing_editor/pricing_rules_card.h"
#include "ui/screen_action.h"
#include "ui/widgets/price_points_banner.h"
#include "ui/widgets/view_helpers.h"
#include "utils/currency_format.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

constexpr int kRevealMs = 400;
constexpr int kDialogWidth = 360;
constexpr int kLoadingSkeletonLines = 7;
constexpr int kSheetListSlack = 8;

// The page's messages of the store writes, as toasts of their tone.
class PageMessageSink : public EditorMessageSink {
public:
    PageMessageSink(const ScreenContext& context, QWidget* page)
        : EditorMessageSink(page)
        , context_(context)
        , page_(page)
    { }

    void showEditorMessage(const UserText& message, EditorMessageTone tone) override
    {
        const QString text = context_.localization.trText(message);
        switch (tone) {
        case EditorMessageTone::success:
            context_.notifications.showSuccess(page_, text);
            return;
        case EditorMessageTone::warning:
            context_.notifications.showWarning(page_, text);
            return;
        case EditorMessageTone::error:
            context_.notifications.showError(page_, text);
            return;
        case EditorMessageTone::info:
            context_.notifications.showInfo(page_, text);
            return;
        }
    }

private:
    const ScreenContext& context_;
    QWidget* page_;
};

// The custom strategies and the coverage both strategy selectors offer (the rules card's and the
// offer's own).
template <typename View>
void fillStrategyChoices(View& view, const std::vector<CustomStrategy>* custom,
                         const AsyncValue<StrategyCoverageSnapshot>* coverage)
{
    if (custom != nullptr) {
        view.customStrategies = *custom;
    }
    if (coverage != nullptr) {
        if (const StrategyCoverageSnapshot* snapshot = coverage->dataOrNull()) {
            view.coverage = *snapshot;
        }
        view.coverageLoading = coverage->isLoading();
    }
}

IntroOffersState introListState(IntroOffersLoad load)
{
    switch (load) {
    case IntroOffersLoad::loading:
        return IntroOffersState::loading;
    case IntroOffersLoad::failed:
        return IntroOffersState::failed;
    case IntroOffersLoad::loaded:
        return IntroOffersState::data;
    }
    return IntroOffersState::loading;
}

// The sanitised code the failure text of the live offers carries.
std::string introFailureCode(const IntroOfferView& view)
{
    if (!view.loadFailed) {
        return {};
    }
    const auto code = view.loadFailed->args.find("error");
    return code != view.loadFailed->args.end() ? code->second : std::string();
}

std::optional<DateTime> pickedDay(QDate day)
{
    return DateTime::local(day.year(), day.month(), day.day());
}

QPixmap iconPixmap(AppIconRole role, const QColor& color)
{
    QPixmap pixmap(QSize(20, 20) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    AppIcon::paint(painter, QRectF(0, 0, 20, 20), role, color);
    return pixmap;
}

}  // namespace

PricingEditorScreen::PricingEditorScreen(const ScreenContext& context, const QString& entityId,
                                         const QString& connectionId, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , stack_(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("pricing-editor-page"));
    QVBoxLayout* column = appColumn(this);
    column->addWidget(stack_);
    loadingPage_ = buildLoadingPage();
    errorPage_ = buildErrorPage();
    stack_->addWidget(loadingPage_);
    stack_->addWidget(errorPage_);
    EditorUi& ui = *this;
    sink_ = new PageMessageSink(context_, this);
    controller_ = std::make_unique<PricingEditorController>(context_.scope, ui, entityId.toStdString(),
                                                            connectionId.toStdString());
    watch(*controller_, this, [this] { render(); });
    // The rules read the shared options and custom strategies, which the page's view leaves out.
    watch(context_.scope.pricingOptionsProvider(), this, [this] { renderRules(); });
    watch(context_.scope.customStrategiesProvider(), this, [this] { renderRules(); });
    render();
}

PricingEditorScreen::~PricingEditorScreen()
{
    // The list's model goes before the widgets that show it.
    if (list_ != nullptr) {
        list_->setModel(nullptr);
    }
}

PricingEditorScreen::Shown PricingEditorScreen::shown() const
{
    if (stack_->currentWidget() == errorPage_) {
        return Shown::error;
    }
    return editorPage_ != nullptr && stack_->currentWidget() == editorPage_ ? Shown::editor : Shown::loading;
}

QScrollArea* PricingEditorScreen::scrollArea() const
{
    return scaffold_ != nullptr ? scaffold_->scrollArea() : nullptr;
}

QWidget* PricingEditorScreen::framedPage(QWidget* content) const
{
    auto* header = new AppPageHeader({.title = context_.localization.tr(LocalizationKeys::subscriptionPricing)},
                                     context_.localization);
    return new AppPageScaffold({.body = content, .header = header, .scrollable = false});
}

QWidget* PricingEditorScreen::buildLoadingPage()
{
    const QString label = context_.localization.tr(LocalizationKeys::preparingPricingData);
    auto* content = new QWidget;
    QVBoxLayout* column = appColumn(content, 16);
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new AppStatusBadge(QString(), AppIconRole::running, AppStatusTone::info));
    row->addWidget(styledLabel(label, AppTextRole{&AppTypography::bodyStrong}), 1);
    column->addWidget(line);
    column->addWidget(new AppSkeleton(label, kLoadingSkeletonLines));
    column->addStretch(1);
    QWidget* page = framedPage(content);
    page->setObjectName(QStringLiteral("pricingEditorLoading"));
    return page;
}

QWidget* PricingEditorScreen::buildErrorPage()
{
    auto* content = new QWidget;
    QVBoxLayout* column = appColumn(content, 12);
    column->setContentsMargins(0, 24, 0, 0);
    auto* icon = new AppIconView(AppIconRole::error, 40, tokenColor(&AppColorTokens::destructive));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* title
        = styledLabel(context_.localization.tr(LocalizationKeys::error), AppTextRole{&AppTypography::sectionTitle});
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    errorMessage_
        = styledLabel(QString(), AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::mutedForeground)});
    errorMessage_->setObjectName(QStringLiteral("pricingEditorErrorMessage"));
    errorMessage_->setAlignment(Qt::AlignHCenter);
    errorMessage_->setWordWrap(true);
    column->addWidget(errorMessage_);
    column->addStretch(1);
    QWidget* page = framedPage(content);
    page->setObjectName(QStringLiteral("pricingEditorError"));
    return page;
}

QWidget* PricingEditorScreen::buildEditorPage()
{
    const Localization& texts = context_.localization;
    const PricingEditorView& view = controller_->view();

    auto* body = new QWidget;
    QVBoxLayout* column = appColumn(body, 16);
    auto* pricePoints = new PricePointsBanner(context_.scope.pricePointLaddersProvider(), texts, body);
    pricePoints->setAppliesToPage(view.entity->platform == StorePlatform::apple);
    column->addWidget(pricePoints);
    draftSlot_ = new QWidget;
    draftSlot_->setLayout(appColumn(nullptr));
    draftSlot_->hide();
    column->addWidget(draftSlot_);
    productCard_ = productInfoCard(*view.entity);
    column->addWidget(productCard_);
    modeCard_ = new PricingEditorModeCard(texts);
    modeCard_->hide();
    connect(modeCard_, &PricingEditorModeCard::modeChosen, this,
            [this](PricingEditorMode mode) { controller_->introOffers().setMode(mode); });
    column->addWidget(modeCard_);
    // The later sections (scheduled changes, base price, rules, history, introductory offers)
    // take their places here, in this order.
    auto* sections = new QWidget;
    sections->setObjectName(QStringLiteral("pricingEditorSections"));
    QVBoxLayout* sectionColumn = appColumn(nullptr, 16);
    sections->setLayout(sectionColumn);
    column->addWidget(sections);
    upcoming_
        = new UpcomingChangesCard(texts, [this] { spawn(this, revertScheduledChanges(), "Scheduled changes revert"); });
    AppSurfaceOptions upcomingSurface;
    upcomingSurface.padding = QMargins(0, 0, 0, 0);
    sections->layout()->addWidget(new AppSurface(upcoming_, upcomingSurface));
    basePrice_ = new BasePriceSection(texts, [this](const std::string& id) { controller_->pickBasePricePoint(id); });
    sectionColumn->addWidget(basePrice_);
    rulesCard_ = new PricingRulesCard(
        texts,
        {.chooseStrategy = [this](const std::string& key) { controller_->chooseStrategy(key); },
         .setMinimum = [this](double minimum) { controller_->setMinimum(minimum); },
         .setEnding = [this](std::optional<double> ending) { controller_->setEnding(ending); },
         .setPreserve = [this](bool preserve) { controller_->setPreserve(preserve); },
         .setStartDate = [this](int year, int month, int day) { controller_->setStartDate(year, month, day); },
         .openStrategies = [this] { showRoute(this, context_, kPriceStrategiesRoute); }});
    sectionColumn->addWidget(rulesCard_);
    history_ = new PriceHistorySection(context_, *view.entity, sink_);
    sectionColumn->addWidget(history_);
    buildIntroSections(sectionColumn);

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("pricingEditorSearch"));
    search_->setPlaceholderText(texts.tr(LocalizationKeys::commonSearchCountriesPlaceholder));
    search_->setClearButtonEnabled(true);
    search_->addAction(QIcon(iconPixmap(AppIconRole::search, AppTheme::instance().appColors().mutedForeground)),
                       QLineEdit::LeadingPosition);
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { controller_->setSearchText(text.toStdString()); });
    column->addWidget(search_);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    const AppTextRole caption{&AppTypography::label, tokenColor(&AppColorTokens::mutedForeground)};
    headerRow->addWidget(styledLabel(texts.tr(LocalizationKeys::country), caption), 1);
    headerRow->addWidget(styledLabel(texts.tr(LocalizationKeys::commonPrice), caption));
    column->addWidget(header);
    listHeader_ = header;

    listMessage_ = styledLabel(QString(), AppTextRole{&AppTypography::body});
    listMessage_->setObjectName(QStringLiteral("pricingEditorListMessage"));
    listMessage_->setWordWrap(true);
    listMessage_->hide();
    column->addWidget(listMessage_);

    model_ = std::make_unique<AsyncListModel<StandardTerritoryRow>>(
        std::vector<ListColumn<StandardTerritoryRow>>{
            {.titleKey = LocalizationKeys::country,
             .text = [](const StandardTerritoryRow& row) { return qt(row.name); }}},
        &texts);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("pricingEditorTerritories"));
    list_->setModel(model_.get());
    list_->setItemDelegate(
        new TerritoryRowDelegate([this]() -> const PricingEditorView& { return controller_->view(); }, texts, list_));
    setUpInPageList(*list_);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        const std::vector<StandardTerritoryRow>& rows = controller_->view().territoryList.rows;
        if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows.size()) {
            return;
        }
        const StandardTerritoryRow& row = rows[static_cast<std::size_t>(index.row())];
        const QPoint at = list_->viewport()->mapFromGlobal(QCursor::pos());
        activateRow(qt(row.iso3), TerritoryRowDelegate::partAt(at.x(), list_->viewport()->width(), row));
    });
    column->addWidget(list_);
    introList_ = new IntroTerritoryList(texts);
    introList_->hide();
    connect(introList_, &IntroTerritoryList::cellTapped, this, [this](const QString& iso3) {
        spawn(this, controller_->introOffers().openPriceSheet(iso3.toStdString()), "Offer price sheet");
    });
    column->addWidget(introList_);
    column->addSpacing(32);

    steps_ = new PricingEditorSteps(texts);
    auto* content = new QWidget;
    QVBoxLayout* contentColumn = appColumn(content, 16);
    contentColumn->addWidget(steps_);
    contentColumn->addWidget(body);

    header_ = new AppPageHeader({.title = texts.tr(LocalizationKeys::subscriptionPricing),
                                 .description = qt(view.entity->name),
                                 .onBack = [this] { goBack(); }},
                                texts);
    review_ = appButton(texts.tr(LocalizationKeys::bulkPricingTitlesReviewChanges), AppButtonVariant::primary,
                        [this] { spawn(this, reviewAndApply(), "Price update"); });
    review_->setObjectName(QStringLiteral("pricingEditorReview"));
    correct_ = appButton(texts.tr(LocalizationKeys::pricingCorrectPrices), AppButtonVariant::outline,
                         [this] { controller_->correctPrices(); });
    correct_->setObjectName(QStringLiteral("pricingEditorCorrect"));
    auto* bar = new AppStickyActionBar({.primaryAction = review_, .secondaryActions = {correct_}});
    scaffold_ = new AppPageScaffold({.body = content, .header = header_, .stickyActionBar = bar});
    shortcuts_ = new PricingEditorShortcutScope({}, {}, scaffold_);
    return shortcuts_;
}

void PricingEditorScreen::render()
{
    const PricingEditorView& view = controller_->view();
    switch (view.page) {
    case PricingEditorPage::loading:
        stack_->setCurrentWidget(loadingPage_);
        return;
    case PricingEditorPage::catalogueFailed:
    case PricingEditorPage::productNotFound:
        errorMessage_->setText(context_.localization.trText(view.errorMessage));
        stack_->setCurrentWidget(errorPage_);
        return;
    case PricingEditorPage::editor:
        break;
    }
    if (editorPage_ == nullptr) {
        editorPage_ = buildEditorPage();
        stack_->addWidget(editorPage_);
    }
    stack_->setCurrentWidget(editorPage_);

    steps_->setStep(controller_->workingState().stepIndex);
    renderRules();
    renderMode();
    const PricingEditorTerritoryList& list = view.territoryList;
    if (list.message) {
        listMessage_->setText(context_.localization.trText(*list.message));
        listMessage_->setAlignment(list.messageIsError ? Qt::AlignLeft : Qt::AlignHCenter);
        applyTextRole(*listMessage_,
                      AppTextRole{&AppTypography::body,
                                  list.messageIsError ? tokenColor(&AppColorTokens::destructive)
                                                      : tokenColor(&AppColorTokens::mutedForeground)});
    }
    const bool intro = controller_->introOffers().isIntroMode();
    listMessage_->setVisible(!intro && list.message.has_value());
    list_->setVisible(!intro && !list.message.has_value());
    model_->setState(AsyncValue<std::vector<StandardTerritoryRow>>::data(list.rows));
    list_->setFixedHeight(static_cast<int>(list.rows.size()) * TerritoryRowDelegate::kRowHeight);
    list_->viewport()->update();

    review_->setEnabled(!view.isBusy);
    renderDrafts();
    renderStoreWrites();
    correct_->setEnabled(!view.isBusy);
    if (AppIconButton* back = header_->backButton(); back != nullptr) {
        back->setVisible(!view.isBlocking);
    }
}

void PricingEditorScreen::renderRules()
{
    const PricingEditorView& view = controller_->view();
    if (rulesCard_ == nullptr || !view.entity) {
        return;
    }
    const PricingEditorWorkingState& working = controller_->workingState();
    basePrice_->present({.territoryTitle = baseTerritoryTitle(view.baseTerritory, view.baseIso3),
                         .territoryLoading = false,
                         .currency = view.baseCurrency,
                         .ladder = view.baseLadder,
                         .effectivePointId = view.effectiveBasePricePointId,
                         .scheduledChange = view.baseScheduledChange});

    PricingRulesCardView rules;
    rules.platform = view.entity->platform;
    rules.strategyKey = view.strategyKey;
    fillStrategyChoices(rules, context_.scope.customStrategiesProvider().state().valueOrNull(),
                        controller_->coverage());
    const PricingOptions& options = context_.scope.pricingOptionsProvider().get();
    rules.minimumPrice = options.minBasePrice;
    rules.preferredEnding = options.preferredEnding;
    rules.baseCurrency = view.baseCurrency;
    rules.baseLadder = view.baseLadder;
    rules.preserveCurrentPrices = working.preserveCurrentPrices;
    rules.startDate = working.startDate;
    rules.startDateBounds = controller_->startDateBounds();
    rulesCard_->present(rules);
}

void PricingEditorScreen::buildIntroSections(QVBoxLayout* sections)
{
    const Localization& texts = context_.localization;
    IntroOfferModel& intro = controller_->introOffers();
    introBase_ = new IntroOfferBasePriceSection(texts);
    connect(introBase_, &IntroOfferBasePriceSection::basePointChosen, this,
            [&intro](const QString& id) { intro.pickBasePricePoint(id.toStdString()); });
    introSummary_ = new IntroOfferSummaryCard(texts);
    introSettings_ = new IntroOfferSettingsSection(texts);
    IntroOfferSettingsSection* settings = introSettings_;
    connect(settings, &IntroOfferSettingsSection::strategyChosen, this,
            [&intro](const QString& key) { intro.setStrategy(key.toStdString()); });
    connect(settings, &IntroOfferSettingsSection::minimumChosen, this,
            [&intro](double minimum) { intro.setMinimum(minimum); });
    connect(settings, &IntroOfferSettingsSection::endingChosen, this,
            [&intro](std::optional<double> ending) { intro.setEnding(ending); });
    connect(settings, &IntroOfferSettingsSection::targetPlanChosen, this,
            [&intro](const QString& plan) { intro.setTargetPlanType(plan.toStdString()); });
    connect(settings, &IntroOfferSettingsSection::offerModeChosen, this,
            [&intro](const QString& mode) { intro.setOfferMode(mode.toStdString()); });
    connect(settings, &IntroOfferSettingsSection::durationChosen, this,
            [&intro](const QString& duration) { intro.setOfferDuration(duration.toStdString()); });
    connect(settings, &IntroOfferSettingsSection::periodsChosen, this,
            [&intro](int periods) { intro.setOfferPeriods(periods); });
    connect(settings, &IntroOfferSettingsSection::startDatePicked, this,
            [&intro](QDate day) { intro.setStartDate(pickedDay(day)); });
    connect(settings, &IntroOfferSettingsSection::endDatePicked, this,
            [&intro](QDate day) { intro.setEndDate(pickedDay(day)); });
    connect(settings, &IntroOfferSettingsSection::startDateCleared, this,
            [&intro] { intro.setStartDate(std::nullopt); });
    connect(settings, &IntroOfferSettingsSection::endDateCleared, this, [&intro] { intro.setEndDate(std::nullopt); });
    for (QWidget* section : {static_cast<QWidget*>(introBase_), static_cast<QWidget*>(introSummary_),
                             static_cast<QWidget*>(introSettings_)}) {
        section->hide();
        sections->addWidget(section);
    }
}

void PricingEditorScreen::renderMode()
{
    const IntroOfferModel& intro = controller_->introOffers();
    const bool introMode = intro.isIntroMode();
    const Localization& texts = context_.localization;
    modeCard_->setVisible(intro.view().available);
    if (intro.view().available) {
        modeCard_->present({.mode = intro.view().mode, .seed = intro.view().seed});
    }
    if (auto* title = header_->findChild<QLabel*>(QStringLiteral("pageHeaderTitle")); title != nullptr) {
        title->setText(texts.tr(introMode ? LocalizationKeys::featureUxPricingIntroOfferEditor
                                          : LocalizationKeys::subscriptionPricing));
    }
    review_->setText(
        texts.tr(introMode ? LocalizationKeys::pricingUpdatePrices : LocalizationKeys::bulkPricingTitlesReviewChanges));
    correct_->setText(texts.tr(introMode ? LocalizationKeys::featureUxPricingCorrectIntroPrices
                                         : LocalizationKeys::pricingCorrectPrices));
    for (QWidget* standard : {static_cast<QWidget*>(basePrice_), static_cast<QWidget*>(rulesCard_),
                              static_cast<QWidget*>(history_), listHeader_}) {
        standard->setVisible(!introMode);
    }
    for (QWidget* offer : {static_cast<QWidget*>(introBase_), static_cast<QWidget*>(introSummary_),
                           static_cast<QWidget*>(introSettings_), static_cast<QWidget*>(introList_)}) {
        offer->setVisible(introMode);
    }
    if (introMode) {
        renderIntro();
    }
}

void PricingEditorScreen::renderIntro()
{
    const PricingEditorView& page = controller_->view();
    const IntroOfferView& view = controller_->introOffers().view();
    const IntroOfferState& state = view.state;
    const IntroOffersState load = introListState(view.offersLoad);
    const std::string failure = introFailureCode(view);
    introSummary_->present({.state = load,
                            .errorCode = failure,
                            .texts = view.summary,
                            .configuration = view.configuration,
                            .computingSuggestions = view.suggestionsComputing});
    introBase_->present({.territoryName = baseTerritoryTitle(page.baseTerritory, page.baseIso3),
                         .currency = page.baseCurrency,
                         .ladder = page.baseLadder,
                         .pointId = state.introBasePricePointId});
    IntroOfferSettingsView settings;
    settings.strategyKey = state.introStrategyKey;
    fillStrategyChoices(settings, context_.scope.customStrategiesProvider().state().valueOrNull(),
                        controller_->coverage());
    settings.minimumPrice = state.introMinimumPrice;
    settings.preferredEnding = state.introPreferredEnding;
    settings.baseCurrency = page.baseCurrency;
    settings.baseLadder = page.baseLadder;
    settings.offerMode = state.introductoryOfferMode;
    settings.duration = state.introductoryOfferDuration;
    settings.periods = state.introductoryOfferPeriods;
    settings.targetPlanType = state.introductoryTargetPlanType;
    settings.availablePlanTypes = view.availablePlanTypes;
    settings.startDate = state.introStartDate;
    settings.endDate = state.introductoryEndDate;
    // The pickers' today is the pricing clock's, not the system's.
    settings.today = context_.scope.pricingNowProvider().now();
    introSettings_->present(settings);
    introList_->present({.state = load, .errorCode = failure, .rows = view.rows});
}

DraftBanner* PricingEditorScreen::draftBanner() const
{
    return draftBanner_;
}

void PricingEditorScreen::renderDrafts()
{
    const std::optional<PricingDraft>& draft = controller_->offeredDraft();
    if (!draft) {
        delete draftBanner_;
        draftSlot_->hide();
    } else if (draftBanner_ == nullptr) {
        draftBanner_ = new DraftBanner(
            *draft, context_.localization, [this] { controller_->continueDraft(); },
            [this] { spawn(this, discardDraft(), "Draft discard"); });
        draftSlot_->layout()->addWidget(draftBanner_);
        draftSlot_->show();
    }
    if (draftBanner_ != nullptr) {
        draftBanner_->setBusy(controller_->draftBusy());
    }
    const EditorUndoAvailability available = controller_->undoAvailability();
    shortcuts_->setActions(available.canUndo ? std::function<void()>([this] { controller_->undo(); }) : nullptr,
                           available.canRedo ? std::function<void()>([this] { controller_->redo(); }) : nullptr);
}

QCoro::Task<> PricingEditorScreen::discardDraft()
{
    // A failed delete leaves the banner; the toast says why.
    ScreenActionOptions options{.failureKey = LocalizationKeys::featureUxPricingDiscardDraftFailed,
                                .localization = &context_.localization,
                                .notifications = &context_.notifications};
    co_await runScreenAction(this, controller_->discardDraft(), std::move(options));
}

void PricingEditorScreen::goBack()
{
    if (!controller_->canGoBack()) {
        return;
    }
    if (Navigator* navigator = Navigator::of(this); navigator != nullptr && navigator->canClose(this)) {
        navigator->pop();
    }
}

bool PricingEditorScreen::refusesBack(const QKeyEvent* event) const
{
    if (controller_->canGoBack()) {
        return false;
    }
    return event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back
        || (event->key() == Qt::Key_Left && event->modifiers().testFlag(Qt::AltModifier));
}

void PricingEditorScreen::keyPressEvent(QKeyEvent* event)
{
    if (refusesBack(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PricingEditorScreen::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton && !controller_->canGoBack()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PricingEditorScreen::activateRow(const QString& iso3, TerritoryRowPart part)
{
    const std::string code = iso3.toStdString();
    const PricingEditorView& view = controller_->view();
    if (part == TerritoryRowPart::explanation) {
        controller_->showExplanation(code);
        return;
    }
    if (part != TerritoryRowPart::priceCell || !view.entity) {
        return;
    }
    if (view.entity->platform == StorePlatform::google) {
        spawn(this, controller_->editGooglePrice(code), "Google price dialog");
    } else {
        spawn(this, controller_->openPriceSheet(code), "Price point sheet");
    }
}

QCoro::Task<std::optional<std::string>> PricingEditorScreen::pickPricePoint(PricePointSheetRequest request)
{
    const QPointer<PricingEditorScreen> self(this);
    const QString currency = qt(request.currencyCode);
    const std::vector<ApplePricePoint> ladder = request.ladder;
    const std::optional<std::string> preselected = request.preselectedPointId;
    // The builder and the texts are named locals: temporaries inside a co_await expression are
    // not destroyed reliably by the compiler in use.
    const QString title = context_.localization.tr(LocalizationKeys::featureUxPreviewSelectPrice);
    const AppSheetBodyBuilder builder = [currency, ladder, preselected](AppDetailSheet& sheet) -> QWidget* {
        const AppColorTokens& tokens = AppTheme::instance().appColors();
        auto* points = new QListWidget;
        points->setObjectName(QStringLiteral("pricePointList"));
        points->setFrameShape(QFrame::NoFrame);
        points->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"
                                             "QListWidget::item { padding: 10px 4px; border-bottom: 1px solid %1; }")
                                  .arg(tokens.border.name()));
        const QIcon check(iconPixmap(AppIconRole::check, tokens.primary));
        const QIcon none(iconPixmap(AppIconRole::check, Qt::transparent));
        for (const ApplePricePoint& point : ladder) {
            auto* item = new QListWidgetItem(formatCurrency(currency.toStdString(), point.customerPrice), points);
            item->setData(Qt::UserRole, qt(point.id));
            item->setIcon(preselected == point.id ? check : none);
        }
        // The sheet scrolls its body: the list shows every point at its full height.
        points->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        points->setFixedHeight(points->count() * std::max(points->sizeHintForRow(0), 1) + kSheetListSlack);
        QObject::connect(points, &QListWidget::itemClicked, points,
                         [&sheet](QListWidgetItem* item) { sheet.close(item->data(Qt::UserRole)); });
        return points;
    };
    const std::optional<QVariant> chosen = co_await showAppDetailSheet(this, title, currency, builder);
    if (!self || !chosen || !chosen->isValid()) {
        co_return std::nullopt;
    }
    co_return chosen->toString().toStdString();
}

QCoro::Task<std::optional<double>> PricingEditorScreen::editGooglePrice(GooglePriceDialogRequest request)
{
    AppOverlayHost* host = AppOverlayHost::of(this);
    if (host == nullptr) {
        co_return std::nullopt;
    }
    auto* barrier = new AppModalBarrier(context_.localization.tr(LocalizationKeys::cancel));
    auto* dialog = new GooglePriceDialog(request, context_.localization, barrier);
    barrier->setPanel(dialog);
    const Completer<std::optional<double>> result;
    auto close = [result, barrier](std::optional<double> price) {
        result.complete(price);
        barrier->hide();
        barrier->deleteLater();
    };
    connect(dialog, &GooglePriceDialog::chosen, barrier, close);
    connect(barrier, &AppModalBarrier::dismissed, barrier, [close] { close(std::nullopt); });
    connect(barrier, &QObject::destroyed, [result] { result.complete(std::nullopt); });
    connect(barrier, &AppModalBarrier::resized, dialog, [barrier, dialog] {
        const int width = std::min(kDialogWidth, std::max(0, barrier->width() - 32));
        const int height = std::min(dialog->sizeHint().height(), barrier->height());
        dialog->setGeometry((barrier->width() - width) / 2, (barrier->height() - height) / 2, width, height);
    });
    host->add(barrier);
    dialog->field()->setFocus(Qt::OtherFocusReason);
    dialog->field()->selectAll();
    co_return co_await result.result();
}

void PricingEditorScreen::showExplanation(const ExplanationSheetRequest& request)
{
    ExplanationSheet sheet = buildExplanationSheet(request.explanation, request.currentStorePrice, request.currencyCode,
                                                   context_.localization.messageTranslator(), formatLocale());
    spawn(this, presentExplanation(std::move(sheet)), "Explanation sheet");
}

QCoro::Task<> PricingEditorScreen::presentExplanation(ExplanationSheet sheet)
{
    const ExplanationSheet shown = std::move(sheet);
    const QString title = qt(shown.title);
    const QString summary = qt(shown.summary);
    const AppSheetBodyBuilder builder = [shown](AppDetailSheet&) -> QWidget* {
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("explanationSheet"));
        QVBoxLayout* column = appColumn(body, 12);
        column->addWidget(new AppStatusBadge(qt(shown.completenessLabel),
                                             shown.complete ? AppIconRole::success : AppIconRole::warning,
                                             shown.complete ? AppStatusTone::success : AppStatusTone::warning),
                          0, Qt::AlignLeft);
        int number = 1;
        for (const ExplanationStep& step : shown.steps) {
            auto* line = new QWidget;
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(styledLabel(QString::number(number++) + QStringLiteral(". ") + qt(step.label),
                                       AppTextRole{&AppTypography::body}),
                           1);
            QLabel* value = styledLabel(qt(step.value), AppTextRole{&AppTypography::numeric});
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(value);
            column->addWidget(line);
        }
        if (!shown.dataYearCaption.empty()) {
            column->addWidget(
                styledLabel(qt(shown.dataYearCaption),
                            AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)}));
        }
        column->addStretch(1);
        return body;
    };
    co_await showAppDetailSheet(this, title, summary, builder);
}

void PricingEditorScreen::revealCountries()
{
    QScrollArea* area = scrollArea();
    if (area == nullptr || search_ == nullptr || area->widget() == nullptr) {
        return;
    }
    QScrollBar* bar = area->verticalScrollBar();
    const int start = bar->value();
    const int viewportEnd = start + area->viewport()->height();
    const int target = search_->mapTo(area->widget(), QPoint(0, 0)).y();
    // Only a list that starts below the visible part is brought into view.
    if (viewportEnd >= target) {
        return;
    }
    if (reveal_ != nullptr) {
        reveal_->stop();
        reveal_->deleteLater();
    }
    reveal_ = new QPropertyAnimation(bar, "value", this);
    reveal_->setDuration(kRevealMs);
    reveal_->setEasingCurve(QEasingCurve::InOutCubic);
    reveal_->setStartValue(start);
    reveal_->setEndValue(std::clamp(target, bar->minimum(), bar->maximum()));
    reveal_->start();
}

void PricingEditorScreen::showMessage(const UserText& message)
{
    context_.notifications.showInfo(this, context_.localization.trText(message));
}

BlockingUpdatingOverlay* PricingEditorScreen::updatingOverlay() const
{
    return overlay_;
}

void PricingEditorScreen::renderStoreWrites()
{
    const PricingEditorView& view = controller_->view();
    if (upcoming_ != nullptr) {
        QWidget* surface = upcoming_->parentWidget();
        const bool shown = !controller_->introOffers().isIntroMode() && view.scheduledChangeCount > 0
            && view.earliestScheduledChange.has_value();
        if (shown) {
            upcoming_->setState(*view.earliestScheduledChange, view.scheduledChangeCount, view.isBusy);
        }
        (surface != nullptr ? surface : upcoming_)->setVisible(shown);
    }
    if (!view.isBlocking || !view.activeOperation) {
        delete overlay_;
        return;
    }
    if (!overlay_) {
        overlay_ = new BlockingUpdatingOverlay(
            context_.localization, [this] { runUpdateInBackground(); }, this);
        overlay_->setGeometry(rect());
        overlay_->show();
    }
    overlay_->raise();
    const std::vector<TerritoryPricing>* rows
        = context_.scope.editorStoreWriterProvider().rowsInFlight(view.activeOperation->id);
    overlay_->setState(*view.activeOperation, rows != nullptr ? *rows : std::vector<TerritoryPricing>{});
}

void PricingEditorScreen::runUpdateInBackground()
{
    const PricingEditorView& view = controller_->view();
    if (!view.activeOperation) {
        return;
    }
    context_.scope.progressServiceProvider().setForeground(view.activeOperation->id);
    context_.notifications.showInfo(this, context_.localization.tr(LocalizationKeys::pricingPriceUpdateBackground));
}

QCoro::Task<> PricingEditorScreen::applyPrices()
{
    co_await controller_->applyPrices(sink_);
}

QCoro::Task<> PricingEditorScreen::reviewAndApply()
{
    co_await controller_->reviewAndApply(sink_);
}

QCoro::Task<bool> PricingEditorScreen::showPricingReview(PricingReviewRequest request)
{
    const AppPreferences* preferences = context_.scope.appPreferencesProvider().state().valueOrNull();
    const ReviewSheetLook look = preferences != nullptr
        ? ReviewSheetLook{.density = preferences->tableDensity, .showPercent = preferences->showPriceChangePercent}
        : ReviewSheetLook{};
    co_return co_await ferrolin::showPricingReview(this, context_.localization, std::move(request), look);
}

QCoro::Task<> PricingEditorScreen::revertScheduledChanges()
{
    const QPointer<PricingEditorScreen> self(this);
    std::vector<AppleUpcomingPriceChange> changes = controller_->scheduledChanges();
    std::map<std::string, std::string> names = controller_->territoryNames();
    const std::optional<std::set<std::string>> chosen
        = co_await showRevertTerritoriesDialog(this, std::move(changes), std::move(names), context_.localization);
    if (!self || !chosen || chosen->empty()) {
        co_return;
    }
    co_await controller_->revertScheduledChanges(*chosen, sink_);
}

}  // namespace ferrolin
