// The editor page of PricingEditorScreen: its construction and the rendering of its sections
// (base price, rules, and the introductory-offer sections that take their places).

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "foundation/clock.h"
#include "foundation/locale_format.h"
#include "logic/pricing_strategies/store_product_words.h"
#include "models/text_limits.h"
#include "state/app_scope.h"
#include "state/custom_strategies_controller.h"
#include "state/pricing_editor/editor_store_writer.h"
#include "state/pricing_editor/intro_offer_model.h"
#include "state/pricing_editor/pricing_editor_controller.h"
#include "state/pricing_options_notifier.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_text_limit.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/async_list_model.h"
#include "ui/pricing_editor/base_price_section.h"
#include "ui/pricing_editor/editor_store_write_widgets.h"
#include "ui/pricing_editor/intro_offer_widgets.h"
#include "ui/pricing_editor/intro_territory_list.h"
#include "ui/pricing_editor/price_history_section.h"
#include "ui/pricing_editor/pricing_editor_screen.h"
#include "ui/pricing_editor/pricing_editor_shortcut_scope.h"
#include "ui/pricing_editor/pricing_rules_card.h"
#include "ui/screen_action.h"
#include "ui/widgets/price_points_banner.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// The custom strategies and the coverage both strategy selectors offer (the rules card's and the
// offer's own).
template <typename View>
void fillStrategyChoices(View& view, const std::vector<CustomStrategy>* custom,
                         const AsyncValue<StrategyCoverageSnapshot>* coverage)
{
    // A null list leaves the view's custom strategies untouched; otherwise the whole vector is
    // copied into the view.
    if (custom != nullptr) {
        view.customStrategies = *custom;
    }
    // When coverage is given, the loading flag is always written, but the snapshot is copied only
    // when data is present, so while loading or after a failure the freshly built view keeps its
    // default coverage.
    if (coverage != nullptr) {
        if (const StrategyCoverageSnapshot* snapshot = coverage->dataOrNull()) {
            view.coverage = *snapshot;
        }
        view.coverageLoading = coverage->isLoading();
    }
}

// Maps the offers' load phase one to one onto the state shared by the summary card and the
// territory list: loading to loading, failed to failed, loaded to data.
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
    // Reached only for a value outside the three handled enumerators, which is shown as still
    // loading.
    return IntroOffersState::loading;
}

// The sanitised code the failure text of the live offers carries.
std::string introFailureCode(const IntroOfferView& view)
{
    // Without a load failure the code is empty, and both the summary and the territory list
    // receive that empty code.
    if (!view.loadFailed) {
        return {};
    }
    // The code is the failure message's "error" argument; a failure that carries no such argument
    // also yields an empty string.
    const auto code = view.loadFailed->args.find("error");
    return code != view.loadFailed->args.end() ? code->second : std::string();
}

// Builds a local DateTime from the picked day's year, month and day; the optional return lets the
// date setters take picked and cleared dates through one parameter type.
std::optional<DateTime> pickedDay(QDate day)
{
    return DateTime::local(day.year(), day.month(), day.day());
}

// The page names the product's kind as its store does.
QString pricingTitle(const Localization& texts, const PricingEditorView& view)
{
    // With no entity loaded yet, the generic product title is used.
    if (!view.entity) {
        return texts.tr(LocalizationKeys::productPricingTitlesProduct);
    }
    // The key depends on both the entity type and the store platform; it is converted with an
    // explicit length because a string_view need not be null-terminated.
    const std::string_view key = productPricingTitleKey(view.entity->type, view.entity->platform);
    return texts.trKey(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())));
}

}  // namespace

// Builds the whole editor page once and keeps the widgets in members so the render methods can
// refresh or hide them later; view.entity is dereferenced without a check, so the controller must
// already hold an entity.
QWidget* PricingEditorScreen::buildEditorPage()
{
    const Localization& texts = context_.localization;
    const PricingEditorView& view = controller_->view();

    auto* body = new QWidget;
    QVBoxLayout* column = appColumn(body, 16);
    auto* pricePoints = new PricePointsBanner(context_.scope.pricePointLaddersProvider(), texts, body);
    // The price-points banner applies to this page only for Apple products.
    pricePoints->setAppliesToPage(view.entity->platform == StorePlatform::apple);
    column->addWidget(pricePoints);
    // The draft slot starts hidden with an empty column layout, above the product card.
    draftSlot_ = new QWidget;
    draftSlot_->setLayout(appColumn(nullptr));
    draftSlot_->hide();
    column->addWidget(draftSlot_);
    productCard_ = productInfoCard(*view.entity);
    column->addWidget(productCard_);
    // The mode card starts hidden; renderMode shows it only when intro offers are available, and
    // each chosen mode goes to the intro model.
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
    // Reverting scheduled changes runs as a spawned task, while reloading them is a direct
    // controller call.
    upcoming_ = new UpcomingChangesCard(
        texts, [this] { spawn(this, revertScheduledChanges(), "Scheduled changes revert"); },
        [this] { controller_->reloadScheduledChanges(); });
    AppSurfaceOptions upcomingSurface;
    upcomingSurface.padding = QMargins(0, 0, 0, 0);
    // This goes through sections->layout(), which is sectionColumn, so the upcoming-changes
    // surface is the first section.
    sections->layout()->addWidget(new AppSurface(upcoming_, upcomingSurface));
    // A picked base price point is passed to the controller by id, and "read again" reloads the
    // store prices.
    basePrice_ = new BasePriceSection(texts, [this](const std::string& id) { controller_->pickBasePricePoint(id); });
    basePrice_->setReadAgain([this] { controller_->reloadStorePrices(); });
    sectionColumn->addWidget(basePrice_);
    // Each rules-card callback forwards one edit to the controller; only openStrategies leaves the
    // page, by navigating to the strategies route.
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
    // The intro-offer sections are appended after the history section, all hidden until renderMode
    // shows them.
    buildIntroSections(sectionColumn);

    search_ = new QLineEdit;
    // Input is capped at kMaxSearchLength, with a notice when text is shortened; every change is
    // passed to the controller as UTF-8.
    limitTextLength(*search_, kMaxSearchLength, texts.tr(LocalizationKeys::commonTextShortened));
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
    // The country caption takes stretch factor 1, so the price caption sits at the row's trailing
    // edge.
    headerRow->addWidget(styledLabel(texts.tr(LocalizationKeys::country), caption), 1);
    headerRow->addWidget(styledLabel(texts.tr(LocalizationKeys::commonPrice), caption));
    column->addWidget(header);
    // Kept so renderMode can hide the column captions in intro mode.
    listHeader_ = header;

    // The list message starts hidden and wraps long text.
    listMessage_ = styledLabel(QString(), AppTextRole{&AppTypography::body});
    listMessage_->setObjectName(QStringLiteral("pricingEditorListMessage"));
    listMessage_->setWordWrap(true);
    listMessage_->hide();
    column->addWidget(listMessage_);

    // The model exposes only the country-name column; the delegate paints the rest of each row.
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
    // Clickable areas come from the controller's current rows; an index past those rows gets an
    // empty rect, so nothing there counts as clickable.
    declareClickableCells(*list_, [this](const QModelIndex& index, const QRect& row) {
        const std::vector<StandardTerritoryRow>& rows = controller_->view().territoryList.rows;
        return static_cast<std::size_t>(index.row()) < rows.size() ? TerritoryRowDelegate::clickableRect(
                   row, rows[static_cast<std::size_t>(index.row())], list_->layoutDirection())
                                                                   : QRect();
    });
    // The clicked signal carries only the index, so the cursor position, mapped into the viewport
    // when the signal is handled, decides which part of the row was hit; invalid or out-of-range
    // indices are ignored.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        const std::vector<StandardTerritoryRow>& rows = controller_->view().territoryList.rows;
        if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows.size()) {
            return;
        }
        const StandardTerritoryRow& row = rows[static_cast<std::size_t>(index.row())];
        const QPoint at = list_->viewport()->mapFromGlobal(QCursor::pos());
        activateRow(qt(row.iso3),
                    TerritoryRowDelegate::partAt(at.x(), list_->viewport()->width(), row, list_->layoutDirection()));
    });
    // Keyboard activation always targets the price cell and is bounds-checked against the current
    // rows, since the signal carries a plain int.
    connect(new RowActivationKeys(list_), &RowActivationKeys::activated, this, [this](int index) {
        const std::vector<StandardTerritoryRow>& rows = controller_->view().territoryList.rows;
        if (index >= 0 && static_cast<std::size_t>(index) < rows.size()) {
            activateRow(qt(rows[static_cast<std::size_t>(index)].iso3), TerritoryRowPart::priceCell);
        }
    });
    column->addWidget(list_);
    // The intro territory list starts hidden; a tapped cell opens that territory's offer price
    // sheet as a spawned task.
    introList_ = new IntroTerritoryList(texts);
    introList_->hide();
    connect(introList_, &IntroTerritoryList::cellTapped, this, [this](const QString& iso3) {
        spawn(this, controller_->introOffers().openPriceSheet(iso3.toStdString()), "Offer price sheet");
    });
    column->addWidget(introList_);
    column->addSpacing(32);

    // The step indicator sits above the page body in the scrolling content.
    steps_ = new PricingEditorSteps(texts);
    auto* content = new QWidget;
    QVBoxLayout* contentColumn = appColumn(content, 16);
    contentColumn->addWidget(steps_);
    contentColumn->addWidget(body);

    // The title is the platform-specific one here; renderMode swaps it for the intro-offer title
    // when needed.
    header_ = new AppPageHeader({.title = pricingTitle(texts, view),
                                 .description = shownName(view.entity->name),
                                 .onBack = [this] { goBack(); }},
                                texts);
    // Both buttons start with their standard-mode texts; renderMode relabels them and may hide
    // "correct".
    review_ = appButton(texts.tr(LocalizationKeys::bulkPricingTitlesReviewChanges), AppButtonVariant::primary,
                        [this] { spawn(this, reviewAndApply(), "Price update"); });
    review_->setObjectName(QStringLiteral("pricingEditorReview"));
    correct_ = appButton(texts.tr(LocalizationKeys::pricingCorrectPrices), AppButtonVariant::outline,
                         [this] { controller_->correctPrices(); });
    correct_->setObjectName(QStringLiteral("pricingEditorCorrect"));
    auto* bar = new AppStickyActionBar({.primaryAction = review_, .secondaryActions = {correct_}});
    scaffold_ = new AppPageScaffold({.body = content, .header = header_, .stickyActionBar = bar});
    // The returned widget is the shortcut scope built around the scaffold, not the scaffold
    // itself.
    shortcuts_ = new PricingEditorShortcutScope({}, {}, scaffold_);
    return shortcuts_;
}

void PricingEditorScreen::renderRules()
{
    const PricingEditorView& view = controller_->view();
    // Does nothing before buildEditorPage has run, or while no entity is loaded.
    if (rulesCard_ == nullptr || !view.entity) {
        return;
    }
    const PricingEditorWorkingState& working = controller_->workingState();
    // The base territory is never reported as loading here; an unread price mirrors the failed
    // store-price read.
    basePrice_->present({.territoryTitle = baseTerritoryTitle(view.baseTerritory, view.baseIso3, formatLocale()),
                         .territoryLoading = false,
                         .currency = view.baseCurrency,
                         .ladder = view.baseLadder,
                         .effectivePointId = view.effectiveBasePricePointId,
                         .scheduledChange = view.baseScheduledChange,
                         .priceUnread = view.storePricesFailed});

    PricingRulesCardView rules;
    rules.platform = view.entity->platform;
    rules.entityType = view.entity->type;
    rules.strategyKey = view.strategyKey;
    // Custom strategies may be absent until their provider has a value, in which case the card
    // keeps its defaults.
    fillStrategyChoices(rules, context_.scope.customStrategiesProvider().state().valueOrNull(),
                        controller_->coverage());
    // Minimum price and preferred ending come from the shared pricing options, while
    // preserve-current-prices and the start date come from the controller's working state.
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

// The lambdas capture the intro model by reference; it is the object that
// controller_->introOffers() returns, so it has to outlive this screen, which is the context
// object of every connection.
void PricingEditorScreen::buildIntroSections(QVBoxLayout* sections)
{
    const Localization& texts = context_.localization;
    IntroOfferModel& intro = controller_->introOffers();
    introBase_ = new IntroOfferBasePriceSection(texts);
    connect(introBase_, &IntroOfferBasePriceSection::basePointChosen, this,
            [&intro](const QString& id) { intro.pickBasePricePoint(id.toStdString()); });
    introSummary_ = new IntroOfferSummaryCard(texts);
    introSettings_ = new IntroOfferSettingsSection(texts);
    // Each settings signal is forwarded to one intro-model setter, with QString values converted
    // to std::string.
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
    // Picked dates become local DateTimes through pickedDay, while the cleared signals pass
    // std::nullopt.
    connect(settings, &IntroOfferSettingsSection::startDatePicked, this,
            [&intro](QDate day) { intro.setStartDate(pickedDay(day)); });
    connect(settings, &IntroOfferSettingsSection::endDatePicked, this,
            [&intro](QDate day) { intro.setEndDate(pickedDay(day)); });
    connect(settings, &IntroOfferSettingsSection::startDateCleared, this,
            [&intro] { intro.setStartDate(std::nullopt); });
    connect(settings, &IntroOfferSettingsSection::endDateCleared, this, [&intro] { intro.setEndDate(std::nullopt); });
    // The three sections are appended hidden, in the order base price, summary, settings.
    for (QWidget* section : {static_cast<QWidget*>(introBase_), static_cast<QWidget*>(introSummary_),
                             static_cast<QWidget*>(introSettings_)}) {
        section->hide();
        sections->addWidget(section);
    }
}

// Switches the page between the standard editor and the intro-offer editor, and renders the intro
// sections only in the latter.
void PricingEditorScreen::renderMode()
{
    const IntroOfferModel& intro = controller_->introOffers();
    const bool introMode = intro.isIntroMode();
    const Localization& texts = context_.localization;
    // The mode card is shown and given data only when intro offers are available.
    modeCard_->setVisible(intro.view().available);
    if (intro.view().available) {
        modeCard_->present({.mode = intro.view().mode, .seed = intro.view().seed});
    }
    // The title label is found by object name; if the header has no such child, the title is left
    // unchanged.
    if (auto* title = header_->findChild<QLabel*>(QStringLiteral("pageHeaderTitle")); title != nullptr) {
        title->setText(introMode ? texts.tr(LocalizationKeys::featureUxPricingIntroOfferEditor)
                                 : pricingTitle(texts, controller_->view()));
    }
    review_->setText(
        texts.tr(introMode ? LocalizationKeys::pricingUpdatePrices : LocalizationKeys::bulkPricingTitlesReviewChanges));
    correct_->setText(texts.tr(introMode ? LocalizationKeys::featureUxPricingCorrectIntroPrices
                                         : LocalizationKeys::pricingCorrectPrices));
    // The standard sections and the column captions are hidden in intro mode and shown otherwise.
    for (QWidget* standard : {static_cast<QWidget*>(basePrice_), static_cast<QWidget*>(rulesCard_),
                              static_cast<QWidget*>(history_), listHeader_}) {
        standard->setVisible(!introMode);
    }
    // A free trial has no price: no base price, no prices per territory to correct.
    const bool priced = introOfferTakesPrices(intro.view().state.introductoryOfferMode);
    // For example, intro mode with a free trial shows the summary and settings but hides the offer
    // base price, the offer territory list and the correct button; outside intro mode the correct
    // button is always shown.
    for (QWidget* offer : {static_cast<QWidget*>(introSummary_), static_cast<QWidget*>(introSettings_)}) {
        offer->setVisible(introMode);
    }
    for (QWidget* offer : {static_cast<QWidget*>(introBase_), static_cast<QWidget*>(introList_)}) {
        offer->setVisible(introMode && priced);
    }
    correct_->setVisible(!introMode || priced);
    // Intro sections are refreshed only when they are visible.
    if (introMode) {
        renderIntro();
    }
}

// Fills the intro sections from two sources: the page view for the base territory, currency and
// ladder, and the intro model for the offer state.
void PricingEditorScreen::renderIntro()
{
    const PricingEditorView& page = controller_->view();
    const IntroOfferView& view = controller_->introOffers().view();
    const IntroOfferState& state = view.state;
    // The load state and failure code are computed once and shared by the summary card and the
    // territory list, so both show the same status.
    const IntroOffersState load = introListState(view.offersLoad);
    const std::string failure = introFailureCode(view);
    introSummary_->present({.state = load,
                            .errorCode = failure,
                            .texts = view.summary,
                            .configuration = view.configuration,
                            .computingSuggestions = view.suggestionsComputing});
    introBase_->present({.territoryName = baseTerritoryTitle(page.baseTerritory, page.baseIso3, formatLocale()),
                         .currency = page.baseCurrency,
                         .ladder = page.baseLadder,
                         .pointId = state.introBasePricePointId});
    // The settings view mirrors the rules card's choices but reads every value from the intro
    // state, not from the pricing options.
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

}  // namespace ferrolin
