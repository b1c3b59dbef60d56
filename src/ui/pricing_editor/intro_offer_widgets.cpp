/*
 * Builds the widgets of the pricing editor's introductory-offer mode: the card that switches
 * between standard and introductory editing, the summary of the live App Store offer, the base
 * price picker, the date chips and the offer settings card. Each widget lays out its parts once in
 * its constructor and is then driven only through present(view), which compares the new view with
 * what is shown and updates just what differs. User choices do not change the widgets directly;
 * they leave as signals, and the shown state changes only when the owner calls present again.
 * Every constructor ends by presenting a default view, so no part shows unset texts before the
 * first real view arrives.
 */
#include "ui/pricing_editor/intro_offer_widgets.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/locale_format.h"
#include "logic/pricing_editor/editor_rules_model.h"
#include "logic/pricing_editor/pricing_editor_formatters.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/pricing_strategies/strategy_coverage_text.h"
#include "services/support/task_helpers.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/pricing_editor/base_price_section.h"
#include "ui/pricing_editor/pricing_rules_card.h"
#include "ui/widgets/searchable_price_select.h"
#include "ui/widgets/strategy_picker_sheet.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// Fixed width of every select built by choiceSelect, so the settings rows line up in one column.
constexpr int kSelectWidth = 240;
// Two minimum prices closer than this count as the same value when a view's minimum is matched
// against the select's item data.
constexpr double kMinimumTolerance = 1e-9;

// Text may be left empty for labels that present fills in later; wrapping lets long translations
// grow downward instead of widening the card.
QLabel* mutedCaption(const QString& text = {})
{
    QLabel* label
        = styledLabel(text, AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
    label->setWordWrap(true);
    return label;
}

// Used at 24 px for the summary card's loading state and at 14 px beside the computing caption.
QWidget* spinnerIcon(int size)
{
    return new AppIconView(AppIconRole::running, size, tokenColor(&AppColorTokens::primary));
}

// A card's heading: an icon in the primary colour beside the title, the description below.
QWidget* cardHeading(AppIconRole icon, const QString& title, const QString& description)
{
    auto* heading = new QWidget;
    auto* column = appColumn(heading, 6);
    auto* titleLine = new QWidget;
    auto* titleRow = appRow(titleLine, 10);
    titleRow->addWidget(new AppIconView(icon, 18, tokenColor(&AppColorTokens::primary)), 0, Qt::AlignVCenter);
    QLabel* titleLabel = styledLabel(title, AppTextRole{&AppTypography::cardTitle, {}, 16, QFont::DemiBold});
    titleLabel->setWordWrap(true);
    titleRow->addWidget(titleLabel, 1);
    column->addWidget(titleLine);
    // With an empty description the heading is only the icon and title line, with no empty caption
    // below it.
    if (!description.isEmpty()) {
        column->addWidget(mutedCaption(description));
    }
    return heading;
}

// The card every section of the mode sits on.
void wrapInCard(QWidget* owner, QWidget* content)
{
    // Each constructor calls this last, after its content is complete; the content then sits on a
    // flat surface in a column layout set on the owner.
    auto* surface = new AppSurface(content, {.variant = AppSurfaceVariant::flat});
    auto* outer = appColumn(owner);
    outer->addWidget(surface);
}

// A thin rule across the card with 12 px of room on either side.
class RowDivider : public QWidget {
public:
    RowDivider() { setFixedHeight(24); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(AppTheme::instance().appColors().border);
        // With the fixed height of 24, the line runs at y = 12 across the full width, in the
        // theme's border colour.
        painter.drawLine(QPointF(0, height() / 2.0), QPointF(width(), height() / 2.0));
    }
};

// Fills a select with labelled texts once and keeps the shown one on the value.
void fillTextSelect(QComboBox& select, const std::vector<std::pair<QString, QString>>& items)
{
    // The select counts as unchanged only if it has as many items as the list and each item's data
    // and text match in order; any difference rebuilds it, and otherwise it is left alone, so
    // repeated presents keep its current index.
    bool same = select.count() == static_cast<int>(items.size());
    for (int index = 0; same && index < select.count(); ++index) {
        const auto& [value, label] = items[static_cast<std::size_t>(index)];
        same = select.itemData(index).toString() == value && select.itemText(index) == label;
    }
    if (!same) {
        select.clear();
        for (const auto& [value, label] : items) {
            select.addItem(label, value);
        }
    }
}

void showValue(QComboBox& select, const QVariant& value)
{
    // A value with no matching item leaves the current index as it was; the index is set only when
    // it differs, so an unchanged view causes no index change.
    const int index = select.findData(value);
    if (index >= 0 && select.currentIndex() != index) {
        select.setCurrentIndex(index);
    }
}

QComboBox* choiceSelect(const char* name)
{
    auto* select = new QComboBox;
    // The object name lets the select be found by name from outside this file.
    select->setObjectName(QString::fromLatin1(name));
    select->setFixedWidth(kSelectWidth);
    return select;
}

}  // namespace

// ---- Mode card ----------------------------------------------------------------------------------

namespace {

// The parts of a tile the mode card keeps after building it: the surface it marks selected, the
// check it shows or hides, and the subtitle it rewrites.
struct ModeTile {
    AppSurface* surface;
    QWidget* check;
    QLabel* subtitle;
};

// Lays out the title and subtitle in a column beside a check icon, then wraps them in an
// interactive surface whose tap runs onTap and which is announced by its title.
ModeTile modeTile(const QString& title, const QString& subtitle, const char* name, std::function<void()> onTap)
{
    auto* content = new QWidget;
    auto* row = appRow(content, 12);
    auto* texts = new QWidget;
    auto* column = appColumn(texts, 4);
    QLabel* titleLabel = styledLabel(title, AppTextRole{&AppTypography::bodyStrong});
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    QLabel* subtitleLabel = mutedCaption(subtitle);
    column->addWidget(subtitleLabel);
    // The tiles share a height: when one subtitle wraps (a narrow page), the other's texts stay at
    // the top beside it instead of sinking to the middle.
    column->addStretch(1);
    row->addWidget(texts, 1);
    // Aligned to the top so it stays beside the title when the subtitle wraps; present decides
    // whether it is shown.
    auto* check = new AppIconView(AppIconRole::check, 18, tokenColor(&AppColorTokens::primary));
    check->setObjectName(QStringLiteral("modeTileCheck"));
    row->addWidget(check, 0, Qt::AlignTop);
    auto* surface = new AppSurface(content,
                                   {.variant = AppSurfaceVariant::interactive,
                                    .padding = QMargins(14, 12, 14, 12),
                                    .onTap = std::move(onTap),
                                    .semanticLabel = title});
    surface->setObjectName(QString::fromLatin1(name));
    return {surface, check, subtitleLabel};
}

}  // namespace

// Tapping a tile only emits modeChosen; the selected tile changes when the owner presents a view
// with the new mode.
PricingEditorModeCard::PricingEditorModeCard(const Localization& localization, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
{
    setObjectName(QStringLiteral("pricingEditorModeCard"));
    auto* content = new QWidget;
    auto* column = appColumn(content, 12);
    column->addWidget(cardHeading(AppIconRole::settings,
                                  localization_.tr(LocalizationKeys::pricingEditorTitlesEditingMode),
                                  localization_.tr(LocalizationKeys::pricingEditorDescriptionsEditingMode)));
    const ModeTile standard = modeTile(localization_.tr(LocalizationKeys::pricingEditorTitlesStandardPrice),
                                       localization_.tr(LocalizationKeys::pricingEditorSubtitlesPppDrivenPricing),
                                       "modeTileStandard", [this] { emit modeChosen(PricingEditorMode::standard); });
    // The intro tile starts with no subtitle; present sets it from the view's seed.
    const ModeTile intro = modeTile(localization_.tr(LocalizationKeys::pricingEditorTitlesIntroOfferDetails), {},
                                    "modeTileIntro", [this] { emit modeChosen(PricingEditorMode::introductory); });
    standard_ = standard.surface;
    standardCheck_ = standard.check;
    intro_ = intro.surface;
    introCheck_ = intro.check;
    introSubtitle_ = intro.subtitle;
    auto* tiles = new QWidget;
    auto* row = appRow(tiles, 12);
    // Both tiles get stretch 1, so they split the row's width equally.
    row->addWidget(standard_, 1);
    row->addWidget(intro_, 1);
    column->addWidget(tiles);
    wrapInCard(this, content);
    // The default view gives the tiles a selection and a subtitle before the owner presents
    // anything.
    present({});
}

void PricingEditorModeCard::present(const PricingEditorModeCardView& view)
{
    // Any mode other than introductory shows the standard tile as chosen, so exactly one tile is
    // selected and one check is visible.
    const bool introMode = view.mode == PricingEditorMode::introductory;
    // The surfaces fade between their colours over 180 ms.
    standard_->setSelected(!introMode);
    intro_->setSelected(introMode);
    standardCheck_->setVisible(!introMode);
    introCheck_->setVisible(introMode);
    introSubtitle_->setText(localization_.trText(introModeTileSubtitle(view.seed)));
}

// Any mode other than introductory yields the standard tile.
AppSurface* PricingEditorModeCard::tile(PricingEditorMode mode) const
{
    return mode == PricingEditorMode::introductory ? intro_ : standard_;
}

bool PricingEditorModeCard::isChecked(PricingEditorMode mode) const
{
    // Visibility relative to the card, not on screen, so the answer holds even while the card
    // itself is hidden.
    return (mode == PricingEditorMode::introductory ? introCheck_ : standardCheck_)->isVisibleTo(this);
}

QString PricingEditorModeCard::introSubtitle() const
{
    return introSubtitle_->text();
}

// ---- Summary card -------------------------------------------------------------------------------

IntroOfferSummaryCard::IntroOfferSummaryCard(const Localization& localization, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , spinner_(spinnerIcon(24))
    , failure_(styledLabel({}, AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::destructive)}))
    , data_(new QWidget)
    , pillHolder_(new QWidget)
    , territories_(styledLabel({}, AppTextRole{&AppTypography::body}))
    , summary_(styledLabel({}, AppTextRole{&AppTypography::bodyStrong}))
    , window_(mutedCaption())
    , suggestions_(styledLabel({}, AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::success)}))
    , computing_(new QWidget)
{
    // The card shows one of three parts by state: a centred spinner while loading, a red failure
    // line, or the data column; present toggles them.
    setObjectName(QStringLiteral("introOfferSummaryCard"));
    auto* content = new QWidget;
    auto* column = appColumn(content, 12);
    spinner_->setObjectName(QStringLiteral("introSummarySpinner"));
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    failure_->setObjectName(QStringLiteral("introSummaryFailure"));
    failure_->setWordWrap(true);
    column->addWidget(failure_);

    auto* dataColumn = appColumn(data_, 10);
    auto* titleLine = new QWidget;
    auto* titleRow = appRow(titleLine, 10);
    titleRow->addWidget(new AppIconView(AppIconRole::info, 18, tokenColor(&AppColorTokens::primary)), 0,
                        Qt::AlignVCenter);
    QLabel* title = styledLabel(localization_.tr(LocalizationKeys::pricingEditorTitlesAppleIntroOffer),
                                AppTextRole{&AppTypography::cardTitle, {}, 16, QFont::DemiBold});
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    // The holder keeps zero margins and carries at most one badge, which present replaces when the
    // pill text changes.
    QHBoxLayout* pillRow = appRow(pillHolder_);
    pillRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(pillHolder_, 0, Qt::AlignVCenter);
    dataColumn->addWidget(titleLine);
    territories_->setObjectName(QStringLiteral("introSummaryTerritories"));
    territories_->setWordWrap(true);
    dataColumn->addWidget(territories_);

    // The tinted box groups the caption about the next update with the offer's summary line and
    // its optional time window.
    auto* box = new TintedBox(&AppColorTokens::surfaceSubtle, &AppColorTokens::border);
    auto* boxColumn = appColumn(box, 4);
    boxColumn->setContentsMargins(14, 12, 14, 12);
    boxColumn->addWidget(mutedCaption(localization_.tr(LocalizationKeys::pricingEditorLabelsNextUpdateWillApply)));
    summary_->setObjectName(QStringLiteral("introSummaryLine"));
    summary_->setWordWrap(true);
    boxColumn->addWidget(summary_);
    window_->setObjectName(QStringLiteral("introSummaryWindow"));
    boxColumn->addWidget(window_);
    dataColumn->addWidget(box);
    suggestions_->setObjectName(QStringLiteral("introSummarySuggestions"));
    suggestions_->setWordWrap(true);
    dataColumn->addWidget(suggestions_);
    // A small spinner and caption shown beside the data while suggested prices are still being
    // computed.
    computing_->setObjectName(QStringLiteral("introSummaryComputing"));
    auto* computingRow = appRow(computing_, 8);
    computingRow->addWidget(spinnerIcon(14), 0, Qt::AlignVCenter);
    computingRow->addWidget(mutedCaption(localization_.tr(LocalizationKeys::pricingEditorMessagesComputingIntroPrices)),
                            1);
    dataColumn->addWidget(computing_);
    column->addWidget(data_);
    wrapInCard(this, content);
    // The default view decides which of the three parts shows before the first real view.
    present({});
}

void IntroOfferSummaryCard::present(const IntroOfferSummaryView& view)
{
    // Each of the three parts is visible only for its own state.
    spinner_->setVisible(view.state == IntroOffersState::loading);
    failure_->setVisible(view.state == IntroOffersState::failed);
    data_->setVisible(view.state == IntroOffersState::data);
    // The failure text is set only in the failed state, from the view's error code.
    if (view.state == IntroOffersState::failed) {
        failure_->setText(localization_.trText(introLoadFailedText(view.errorCode)));
    }
    // Outside the data state the data labels keep their last texts; they are hidden, and pillText
    // reports nothing for them.
    if (view.state != IntroOffersState::data) {
        return;
    }
    const QString pill = localization_.trText(view.texts.pill);
    // The translated pill text is cached in pill_; the badge is rebuilt only when it differs, by
    // taking each item out of the holder's layout and deleting its widget and the item.
    if (pill != pill_) {
        pill_ = pill;
        while (QLayoutItem* item = pillHolder_->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // Only the mixed-live-configuration key gives a warning badge; every other pill key gives
        // a success badge.
        const bool mixed = view.texts.pill.key == dottedKey(LocalizationKeys::featureUxPricingMixedLiveConfiguration);
        auto* badge = new AppStatusBadge(pill, mixed ? AppIconRole::warning : AppIconRole::success,
                                         mixed ? AppStatusTone::warning : AppStatusTone::success);
        badge->setObjectName(QStringLiteral("introSummaryPill"));
        pillHolder_->layout()->addWidget(badge);
    }
    territories_->setText(localization_.trText(view.texts.territoriesLine));
    const MessageTranslator translate = localization_.messageTranslator();
    const AppleIntroductoryOfferConfiguration& configuration = view.configuration;
    // The summary is composed from the target plan type, offer mode, duration and number of
    // periods, translated through the localization's message translator.
    summary_->setText(qt(introOfferSummaryLine(configuration.targetSubscriptionPlanType, configuration.offerMode,
                                               configuration.duration, configuration.numberOfPeriods, translate)));
    // The window line is optional; when none is returned the label is emptied and hidden.
    const std::optional<std::string> window = introWindowLine(configuration, translate, formatLocale());
    window_->setText(window ? qt(*window) : QString());
    window_->setVisible(window.has_value());
    // The suggestions line is shown, with its text, only when the view carries a ready message.
    suggestions_->setText(view.texts.suggestionsReady ? localization_.trText(*view.texts.suggestionsReady) : QString());
    suggestions_->setVisible(view.texts.suggestionsReady.has_value());
    computing_->setVisible(view.computingSuggestions);
}

QString IntroOfferSummaryCard::pillText() const
{
    // While the data part is hidden this returns an empty string, so a pill cached from an earlier
    // data state is not reported during loading or failure.
    return data_->isVisibleTo(this) ? pill_ : QString();
}

// ---- Base price ---------------------------------------------------------------------------------

IntroOfferBasePriceSection::IntroOfferBasePriceSection(const Localization& localization, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , select_(new SearchablePriceSelect)
{
    setObjectName(QStringLiteral("introOfferBasePriceSection"));
    auto* content = new QWidget;
    auto* column = appColumn(content, 12);
    column->addWidget(cardHeading(AppIconRole::strategies,
                                  localization_.tr(LocalizationKeys::pricingEditorLabelsIntroBasePrice),
                                  localization_.tr(LocalizationKeys::pricingEditorDescriptionsIntroBasePrice)));
    // basePriceBox supplies the box, its row, and the territory and amount labels; the select is
    // added to the same row.
    const BasePriceBox priceBox = basePriceBox();
    QWidget* box = priceBox.box;
    QHBoxLayout* boxRow = priceBox.row;
    territory_ = priceBox.territory;
    amount_ = priceBox.amount;
    territory_->setObjectName(QStringLiteral("introBaseTerritory"));
    amount_->setObjectName(QStringLiteral("introBaseAmount"));
    select_->setObjectName(QStringLiteral("introBaseSelect"));
    select_->setTexts(localization_.tr(LocalizationKeys::commonSelect),
                      localization_.tr(LocalizationKeys::featureUxPreviewSelectPrice),
                      localization_.tr(LocalizationKeys::featureUxPreviewSelectPrice));
    // The select's width is kept between 200 and 320 px.
    select_->setWidthLimits(200, 320);
    QObject::connect(select_, &SearchablePriceSelect::changed, this, [this](const QVariant& value) {
        // An invalid value means nothing is chosen and emits nothing; a valid one is emitted as
        // the point id string.
        if (value.isValid()) {
            emit basePointChosen(value.toString());
        }
    });
    boxRow->addWidget(select_, 0, Qt::AlignVCenter);
    column->addWidget(box);
    wrapInCard(this, content);
}

void IntroOfferBasePriceSection::present(const IntroOfferBasePriceView& view)
{
    // An equal view changes nothing, so repeated presents cost no work.
    if (view_ == view) {
        return;
    }
    // Options are rebuilt on the first present or when the ladder or currency changes; a view that
    // only moves pointId keeps the option list and just moves the shown value.
    const bool ladderChanged = !view_ || view_->ladder != view.ladder || view_->currency != view.currency;
    view_ = view;
    // An empty territory name falls back to the generic base-territory label.
    territory_->setText(view.territoryName.empty() ? localization_.tr(LocalizationKeys::featureUxPricingBaseTerritory)
                                                   : qt(view.territoryName));
    amount_->setText(rulesValueText(basePriceValue(view.ladder, view.pointId), view.currency, localization_));
    // With an empty ladder there is nothing to choose, so the select is hidden.
    select_->setVisible(!view.ladder.empty());
    if (ladderChanged) {
        select_->setOptions(ladderPriceOptions(view.ladder, view.currency));
    }
    // The drop-down always stands on a point: the chosen one, else the ladder's first.
    const bool known = std::any_of(view.ladder.begin(), view.ladder.end(),
                                   [&view](const ApplePricePoint& point) { return point.id.str() == view.pointId; });
    // With an empty ladder shown stays an invalid QVariant; with a ladder of points a and b and a
    // pointId of c, c is unknown and a is shown.
    QVariant shown;
    if (known) {
        shown = qt(view.pointId);
    } else if (!view.ladder.empty()) {
        shown = qt(view.ladder.front().id.str());
    }
    // The value is set only when it differs from what the select already holds.
    if (select_->value() != shown) {
        select_->setValue(shown);
    }
}

// ---- Date chip ----------------------------------------------------------------------------------

DateChip::DateChip(const QString& clearText, QWidget* parent)
    : QWidget(parent)
    , chip_(appButton({}, AppButtonVariant::outline, [this] { emit tapped(); }))
    , clear_(appButton(clearText, AppButtonVariant::ghost, [this] { emit cleared(); }))
{
    // The chip emits tapped and the clear button emits cleared; what either means is left to the
    // owner.
    chip_->setObjectName(QStringLiteral("dateChip"));
    chip_->setIcon(AppIcon::icon(AppIconRole::changes));
    chip_->setMinimumWidth(160);
    clear_->setObjectName(QStringLiteral("dateChipClear"));
    auto* row = appRow(this, 6);
    row->addWidget(chip_);
    row->addWidget(clear_);
    // Hidden until present reports the date as clearable.
    clear_->hide();
}

void DateChip::present(const QString& text, bool clearable)
{
    chip_->setText(text);
    // The accessible name follows the shown text, so a screen reader reads the date or its
    // placeholder.
    chip_->setAccessibleName(text);
    clear_->setVisible(clearable);
}

// ---- Offer settings -----------------------------------------------------------------------------

IntroOfferSettingsSection::IntroOfferSettingsSection(const Localization& localization, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , strategy_(new StrategySummaryField([this] { openStrategyPicker(); }))
    , minimum_(choiceSelect("introMinimumSelect"))
    , ending_(editorEndingSelect(localization, [this](std::optional<double> ending) { emit endingChosen(ending); }))
    , plan_(choiceSelect("introPlanSelect"))
    , mode_(choiceSelect("introModeSelect"))
    , duration_(choiceSelect("introDurationSelect"))
    , periods_(choiceSelect("introPeriodsSelect"))
    , start_(new DateChip(localization.tr(LocalizationKeys::clearAction)))
    , end_(new DateChip(localization.tr(LocalizationKeys::clearAction)))
{
    setObjectName(QStringLiteral("introOfferSettingsSection"));
    // The card is never narrower than the pricing rules card.
    setMinimumWidth(PricingRulesCard::kMinimumWidth);
    auto* content = new QWidget;
    auto* column = appColumn(content);
    column->addWidget(cardHeading(AppIconRole::settings,
                                  localization_.tr(LocalizationKeys::pricingEditorTitlesOfferConfiguration),
                                  localization_.tr(LocalizationKeys::pricingEditorDescriptionsOfferConfiguration)));
    column->addSpacing(12);

    strategy_->setObjectName(QStringLiteral("introStrategyField"));
    start_->setObjectName(QStringLiteral("introStartDate"));
    end_->setObjectName(QStringLiteral("introEndDate"));
    // The order of these rows fixes the indices used for pricedRows_ and periodsRows_ below;
    // reordering them means updating those indices.
    const std::vector<std::pair<LocalizationKeys, QWidget*>> rows{
        {LocalizationKeys::pricingEditorLabelsStrategy, strategy_},
        {LocalizationKeys::pricingEditorLabelsMinimumPrice, minimum_},
        {LocalizationKeys::pricingEditorLabelsPriceEnding, ending_},
        {LocalizationKeys::featureUxPricingTargetSubscriptionPlan, plan_},
        {LocalizationKeys::pricingEditorLabelsOfferMode, mode_},
        {LocalizationKeys::pricingEditorLabelsDuration, duration_},
        {LocalizationKeys::pricingEditorLabelsNumberOfPeriods, periods_},
        {LocalizationKeys::pricingEditorLabelsStartDate, start_},
        {LocalizationKeys::pricingEditorLabelsEndDate, end_},
    };
    // A row and the divider that follows it go together: a row hidden leaves no line behind.
    std::vector<QWidget*> shownRows;
    // Each row is followed by a divider except the last, so shownRows alternates row and divider:
    // row i sits at 2i and its divider at 2i + 1, nine rows making seventeen widgets.
    for (std::size_t index = 0; index < rows.size(); ++index) {
        auto* row = new ConfigRow(localization_.tr(rows[index].first), rows[index].second);
        column->addWidget(row);
        shownRows.push_back(row);
        if (index + 1 < rows.size()) {
            auto* divider = new RowDivider;
            column->addWidget(divider);
            shownRows.push_back(divider);
        }
    }
    // The strategy, the minimum and the ending (rows 0 to 2 with their dividers), and the number
    // of periods (row 6): what a free trial does not take.
    pricedRows_ = {shownRows.begin(), shownRows.begin() + 6};
    // Row 6 is at index 12 and its divider at index 13, by the 2i layout above.
    periodsRows_ = {shownRows[12], shownRows[13]};

    // QComboBox emits activated only on a user's choice, so the setCurrentIndex calls in present
    // never echo back as signals; the item's data holds the minimum as a double.
    QObject::connect(minimum_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) {
            emit minimumChosen(minimum_->itemData(index).toDouble());
        }
    });
    // Connects a select to one of the section's string signals through a member-function pointer,
    // emitting the chosen item's string data; used for the plan, mode and duration selects.
    const auto reportText = [this](QComboBox* select, void (IntroOfferSettingsSection::*signal)(const QString&)) {
        QObject::connect(select, &QComboBox::activated, this, [this, select, signal](int index) {
            if (index >= 0) {
                emit(this->*signal)(select->itemData(index).toString());
            }
        });
    };
    reportText(plan_, &IntroOfferSettingsSection::targetPlanChosen);
    reportText(mode_, &IntroOfferSettingsSection::offerModeChosen);
    reportText(duration_, &IntroOfferSettingsSection::durationChosen);
    // The periods select carries int data, emitted as the number of periods.
    QObject::connect(periods_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) {
            emit periodsChosen(periods_->itemData(index).toInt());
        }
    });
    // Tapping a chip opens its date picker; clearing is forwarded straight out as the matching
    // signal.
    QObject::connect(start_, &DateChip::tapped, this, [this] { openStartDatePicker(); });
    QObject::connect(end_, &DateChip::tapped, this, [this] { openEndDatePicker(); });
    QObject::connect(start_, &DateChip::cleared, this, &IntroOfferSettingsSection::startDateCleared);
    QObject::connect(end_, &DateChip::cleared, this, &IntroOfferSettingsSection::endDateCleared);

    // Modes and durations are fixed lists and are filled once here; the plan list depends on the
    // view and is filled in present.
    const MessageTranslator translate = localization_.messageTranslator();
    std::vector<std::pair<QString, QString>> modes;
    for (const std::string& mode : introOfferModeChoices()) {
        modes.emplace_back(qt(mode), qt(introOfferModeLabel(mode, translate)));
    }
    fillTextSelect(*mode_, modes);
    std::vector<std::pair<QString, QString>> durations;
    for (const std::string& duration : introOfferDurationChoices()) {
        durations.emplace_back(qt(duration), qt(introOfferDurationLabel(duration, translate)));
    }
    fillTextSelect(*duration_, durations);
    // Items 1 to kMaxIntroOfferPeriods carry their number as int data, which showValue matches
    // against view.periods.
    for (int periods = 1; periods <= kMaxIntroOfferPeriods; ++periods) {
        periods_->addItem(QString::number(periods), periods);
    }
    wrapInCard(this, content);
    // Presents the default view held in view_; the minimum select is still empty, so its options
    // are filled on this first call.
    present(view_);
}

void IntroOfferSettingsSection::present(const IntroOfferSettingsView& view)
{
    // An empty minimum select forces a fill even when the default ladder and currency equal the
    // incoming ones.
    const bool ladderChanged
        = view.baseLadder != view_.baseLadder || view.baseCurrency != view_.baseCurrency || minimum_->count() == 0;
    view_ = view;
    const MessageTranslator translate = localization_.messageTranslator();

    // Without a coverage snapshot a null pointer is passed, and the coverage text depends on the
    // loading flag and the custom strategies.
    const StrategyCoverageSnapshot* coverage = view.coverage ? &*view.coverage : nullptr;
    const std::optional<UserText> coverageText
        = strategySupportedText(strategyCoverageCount(view.strategyKey, coverage, view.customStrategies),
                                view.coverageLoading, StorePlatform::apple);
    strategy_->present(view.strategyKey, qt(strategyLabel(view.strategyKey, view.customStrategies, translate)),
                       coverageText ? std::optional(localization_.trText(*coverageText)) : std::nullopt);

    if (ladderChanged) {
        minimum_->clear();
        for (const RulesOption<double>& option : minimumPriceOptions(view.baseLadder)) {
            minimum_->addItem(rulesValueText(option.shown, view.baseCurrency, localization_), option.value);
        }
    }
    // A minimum of zero or below is treated as 0; the first item whose value lies within
    // kMinimumTolerance is chosen, for example a minimum of 0 matching the zero item if the
    // ladder's options include one.
    const double minimum = view.minimumPrice > 0.0 ? view.minimumPrice : 0.0;
    int minimumIndex = -1;
    for (int index = 0; index < minimum_->count(); ++index) {
        if (std::abs(minimum_->itemData(index).toDouble() - minimum) < kMinimumTolerance) {
            minimumIndex = index;
            break;
        }
    }
    // An index of -1 clears the selection, and the select then shows its placeholder text.
    minimum_->setCurrentIndex(minimumIndex);
    if (minimumIndex < 0) {
        // A minimum that is not a ladder price still reads as its amount.
        minimum_->setPlaceholderText(rulesValueText(minimumPriceValue(minimum), view.baseCurrency, localization_));
    }
    ending_->setValue(view.preferredEnding);

    std::vector<std::pair<QString, QString>> plans;
    // The plan select is rebuilt only when the view's plan types or their labels differ from the
    // items shown.
    for (const std::string& plan : view.availablePlanTypes) {
        plans.emplace_back(qt(plan), qt(introTargetPlanLabel(plan, translate)));
    }
    fillTextSelect(*plan_, plans);
    showValue(*plan_, qt(view.targetPlanType));
    showValue(*mode_, qt(view.offerMode));
    showValue(*duration_, qt(view.duration));
    showValue(*periods_, view.periods);
    // The strategy, minimum and ending rows show only for modes that take prices, and the periods
    // row only for modes that take periods.
    for (QWidget* row : pricedRows_) {
        row->setVisible(introOfferTakesPrices(view.offerMode));
    }
    for (QWidget* row : periodsRows_) {
        row->setVisible(introOfferTakesPeriods(view.offerMode));
    }

    // Dates are formatted short in the format locale; with no start date the chip reads the
    // immediate label, with no end date the no-end label, and the clear button shows only when a
    // date is set.
    const std::string locale = formatLocale();
    start_->present(view.startDate ? qt(formatShortDate(*view.startDate, locale))
                                   : localization_.tr(LocalizationKeys::pricingEditorLabelsImmediate),
                    view.startDate.has_value());
    end_->present(view.endDate ? qt(formatShortDate(*view.endDate, locale))
                               : localization_.tr(LocalizationKeys::pricingEditorLabelsNoEndDate),
                  view.endDate.has_value());
}

void IntroOfferSettingsSection::openStrategyPicker()
{
    // The picker's request is built from the last presented view; the chosen key leaves as a
    // QString, and the last argument names the task.
    openStrategyPickerSheet(
        this, localization_,
        // Introductory offers are the App Store's.
        strategyPickerRequestOf(view_, StorePlatform::apple,
                                localization_.tr(LocalizationKeys::bulkPricingTitlesSelectStrategy)),
        [this](const std::string& key) { emit strategyChosen(qt(key)); }, "IntroOfferSettingsSection.pickStrategy");
}

void IntroOfferSettingsSection::openStartDatePicker()
{
    // spawn runs the picking coroutine tied to this widget under the given task name.
    spawn(this, pickDate(IntroOfferDateField::start), "IntroOfferSettingsSection.pickStartDate");
}

void IntroOfferSettingsSection::openEndDatePicker()
{
    spawn(this, pickDate(IntroOfferDateField::end), "IntroOfferSettingsSection.pickEndDate");
}

QCoro::Task<> IntroOfferSettingsSection::pickDate(IntroOfferDateField field)
{
    // The picker is awaited, so the section may be destroyed meanwhile; the guard lets the code
    // after the await detect that before emitting.
    const QPointer<IntroOfferSettingsSection> self(this);
    // The bounds come from today and the other field's date in the view at the moment the picker
    // opens, not from later presents.
    const StartDateBounds bounds = introOfferDateBounds(view_.today, field, view_.startDate, view_.endDate);
    const QString title
        = localization_.tr(field == IntroOfferDateField::start ? LocalizationKeys::pricingEditorLabelsStartDate
                                                               : LocalizationKeys::pricingEditorLabelsEndDate);
    const std::optional<QDate> picked
        = co_await showStartDatePicker(this, localization_, datePickerRange(bounds), title);
    // A destroyed section or a cancelled picker ends the task without emitting anything.
    if (self.isNull() || !picked) {
        co_return;
    }
    if (field == IntroOfferDateField::start) {
        emit startDatePicked(*picked);
    } else {
        emit endDatePicked(*picked);
    }
}

}  // namespace ferrolin
