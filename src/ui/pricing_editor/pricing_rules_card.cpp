/*
 * Builds the pricing editor's rules card and the small widgets it is made of. `present` receives a
 * whole view, keeps a copy in `view_`, and rewrites the summary chips, the strategy field, the
 * minimum combo box, the ending select and the App Store group from it. Each user choice goes
 * straight to the matching `Actions` callback, and each callback is checked for emptiness before
 * it is called. The card changes nothing on its own; it waits for the next `present`. The strategy
 * picker works through a callback, and the start-date picker through a coroutine guarded by a
 * `QPointer`, since the card may be destroyed while the date dialog is open.
 */
#include "ui/pricing_editor/pricing_rules_card.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/locale_format.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/pricing_strategies/strategy_coverage_text.h"
#include "services/support/task_helpers.h"
#include "ui/design_system/app_calendar_style.h"
#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_control_area.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/flow_layout.h"
#include "ui/widgets/strategy_picker_sheet.h"
#include "ui/widgets/view_helpers.h"
#include "utils/currency_format.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// Chip geometry in pixels: the icon square, the padding on each side and the fixed height.
// `sizeHint`, `minimumSizeHint` and `paintEvent` all use these values, so the size the chip asks
// for matches what it paints.
constexpr int kChipIcon = 13;
constexpr int kChipPadding = 10;
constexpr int kChipHeight = 28;
// Shared fixed width of the minimum combo box and the ending select, so the two controls line up
// in the group.
constexpr int kSelectWidth = 240;

// Converts to local time before taking the date, so the day shown is the user's calendar day; a
// moment near UTC midnight can fall on a different local day.
QDate calendarDay(const DateTime& day)
{
    const DateTime local = day.toLocal();
    return {local.year(), local.month(), local.day()};
}

// A framed group of rows on the card: rounded, bordered, on the subtle surface, each row padded
// and parted from the next by a thin line.
class ControlGroup : public QWidget {
public:
    // Each row is wrapped in a padded widget, and the wrapper is what gets stored. Separators are
    // therefore drawn at the wrapper's top, and hiding a wrapper removes the row together with its
    // padding and its separator.
    explicit ControlGroup(const std::vector<QWidget*>& rows)
    {
        auto* column = appColumn(this);
        for (QWidget* row : rows) {
            auto* padded = new QWidget;
            auto* inner = appColumn(padded);
            inner->setContentsMargins(16, 16, 16, 16);
            inner->addWidget(row);
            column->addWidget(padded);
            rows_.push_back(padded);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppColorTokens& tokens = AppTheme::instance().appColors();
        QPainter painter(this);
        paintRoundedPanel(painter, rect(), 10, tokens.surfaceSubtle, tokens.border);
        // Starts at index 1, so no line is drawn above the first row. Each later row that is
        // visible gets a line along its top edge; hidden rows get none.
        for (std::size_t index = 1; index < rows_.size(); ++index) {
            if (rows_[index]->isVisible()) {
                const int y = rows_[index]->geometry().top();
                // The half-pixel offset centres the one-pixel line on a pixel row. Insetting by 1
                // on both ends keeps the line inside the panel's border.
                painter.drawLine(QPointF(1, y + 0.5), QPointF(width() - 1, y + 0.5));
            }
        }
    }

private:
    std::vector<QWidget*> rows_;
};

// Body text in the muted foreground colour, used for the secondary lines on the card.
QLabel* mutedLabel(const QString& text, int pixelSize = 0)
{
    return styledLabel(text,
                       AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::mutedForeground), pixelSize});
}

}  // namespace

// ---- Small components ---------------------------------------------------------------------------

RulesSummaryChip::RulesSummaryChip(AppIconRole icon, QWidget* parent)
    : QWidget(parent)
    , icon_(icon)
{
    // Maximum horizontally: the chip never grows past its size hint, but the flow layout may
    // shrink it down to `minimumSizeHint`. `paintEvent` then elides the text to fit.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// `updateGeometry` is needed because the size hint depends on both texts. Without it the flow
// layout would keep the old chip width.
void RulesSummaryChip::setTexts(const QString& label, const QString& value)
{
    label_ = label;
    value_ = value;
    setAccessibleName(label + QStringLiteral(": ") + value);
    updateGeometry();
    update();
}

// Measures the prefix in the plain font and the value in semi-bold, exactly as they are painted.
// Width is padding on both sides + icon + 6 px gap + text + 2 px slack. For example, 20 + 13 + 6
// gives 39 px before the text.
QSize RulesSummaryChip::sizeHint() const
{
    QFont strong = font();
    strong.setWeight(QFont::DemiBold);
    const int text = QFontMetrics(font()).horizontalAdvance(label_ + QStringLiteral(": "))
        + QFontMetrics(strong).horizontalAdvance(value_);
    return {kChipPadding * 2 + kChipIcon + 6 + text + 2, kChipHeight};
}

// 20 + 13 + 6 + 24 = 63 px: the chip can shrink until only 24 px are left for elided text.
QSize RulesSummaryChip::minimumSizeHint() const
{
    return {kChipPadding * 2 + kChipIcon + 6 + 24, kChipHeight};
}

void RulesSummaryChip::paintEvent(QPaintEvent*)
{
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.fillPath(path, tokens.surfaceSubtle);
    painter.setPen(tokens.border);
    painter.drawPath(path);
    // Laid out left to right and mirrored as a whole right to left: the icon, then the label,
    // then the value, each in its own box, so the two texts never share one edge.
    const auto visual = [this](const QRect& box) { return QStyle::visualRect(layoutDirection(), rect(), box); };
    // Centres the icon vertically: at the 28 px height, (28 − 13) / 2 gives a top of 7 with
    // integer division.
    const int iconTop = (height() - kChipIcon) / 2;
    AppIcon::paint(painter, QRectF(visual(QRect(kChipPadding, iconTop, kChipIcon, kChipIcon))), icon_,
                   tokens.mutedForeground);

    int x = kChipPadding + kChipIcon + 6;
    // Clamped at zero, so a chip narrower than its fixed parts elides to nothing instead of
    // passing a negative width.
    const int room = std::max(0, width() - x - kChipPadding);
    const QString prefix = label_ + QStringLiteral(": ");
    const QFontMetrics plain(font());
    QFont strong = font();
    strong.setWeight(QFont::DemiBold);
    const QFontMetrics bold(strong);
    // The prefix is elided first. Its drawn width is capped at `room`, so the value's box starts
    // no further right than the text area allows.
    const QString shownPrefix = plain.elidedText(prefix, Qt::ElideRight, room);
    const int prefixWidth = std::min(room, plain.horizontalAdvance(shownPrefix));
    painter.setPen(tokens.mutedForeground);
    painter.setFont(font());
    painter.drawText(visual(QRect(x, 0, prefixWidth, height())), Qt::AlignVCenter | Qt::AlignLeft, shownPrefix);
    x += prefixWidth;
    const int valueRoom = std::max(0, width() - x - kChipPadding);
    // The value is drawn only when the prefix fit uncut and some room is left. A cut label is
    // never followed by part of a value.
    if (shownPrefix == prefix && valueRoom > 0) {
        painter.setPen(tokens.foreground);
        painter.setFont(strong);
        painter.drawText(visual(QRect(x, 0, valueRoom, height())), Qt::AlignVCenter | Qt::AlignLeft,
                         bold.elidedText(value_, Qt::ElideRight, valueRoom));
    }
}

// Lays out icon holder, wrapping texts (stretch 1) and a chevron inside an interactive surface.
// The surface's tap runs `onTap`; the card passes its strategy-picker opener.
StrategySummaryField::StrategySummaryField(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , label_(styledLabel({}, AppTextRole{&AppTypography::bodyStrong}))
    , coverage_(styledLabel({}, AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)}))
{
    auto* content = new QWidget;
    auto* row = appRow(content, 10);
    auto* iconBox = new QWidget;
    iconHolder_ = appColumn(iconBox);
    row->addWidget(iconBox, 0, Qt::AlignVCenter);
    auto* texts = new QWidget;
    auto* column = appColumn(texts, 2);
    // A strategy's name and coverage can be longer than a phone-wide card in some languages: they
    // wrap rather than widen the page past its view, which right to left cuts the page's start.
    label_->setWordWrap(true);
    coverage_->setWordWrap(true);
    column->addWidget(label_);
    column->addWidget(coverage_);
    row->addWidget(texts, 1);
    row->addWidget(new AppIconView(AppIconRole::chevronDown, 16, tokenColor(&AppColorTokens::mutedForeground)), 0,
                   Qt::AlignVCenter);
    surface_ = new AppSurface(
        content,
        {.variant = AppSurfaceVariant::interactive, .padding = QMargins(12, 8, 12, 8), .onTap = std::move(onTap)});
    surface_->setObjectName(QStringLiteral("editorStrategyField"));
    auto* outer = appColumn(this);
    outer->addWidget(surface_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void StrategySummaryField::present(const std::string& key, const QString& label, const std::optional<QString>& coverage)
{
    // Keeps the current icon when the key is unchanged. Otherwise the old icon is deleted, which
    // also takes it out of the holder's layout, and a new icon for the key is added. The holder
    // therefore shows one icon at a time.
    auto* current = iconHolder_->count() > 0 ? qobject_cast<StrategyIcon*>(iconHolder_->itemAt(0)->widget()) : nullptr;
    if (current == nullptr || current->key() != key) {
        delete current;
        iconHolder_->addWidget(new StrategyIcon(key, true));
    }
    label_->setText(label);
    surface_->setAccessibleName(label);
    // With no coverage the text is cleared and the label hidden. `coverageText` then reports an
    // empty string.
    coverage_->setText(coverage.value_or(QString()));
    coverage_->setVisible(coverage.has_value());
}

QString StrategySummaryField::labelText() const
{
    return label_->text();
}

QString StrategySummaryField::coverageText() const
{
    // `isVisibleTo(this)` rather than `isVisible()`, so the answer depends only on `present`'s
    // choice and not on whether the field is on screen.
    return coverage_->isVisibleTo(this) ? coverage_->text() : QString();
}

// Converts each of the three bounds with `calendarDay`, so first, last and initial are local
// calendar days.
DatePickerRange datePickerRange(const StartDateBounds& bounds)
{
    return {
        .first = calendarDay(bounds.first), .last = calendarDay(bounds.last), .initial = calendarDay(bounds.initial)};
}

PriceEndingSelect* editorEndingSelect(const Localization& localization,
                                      std::function<void(std::optional<double>)> onChanged)
{
    // The select's first entry is the text for no preferred ending, obtained by formatting
    // `endingValue(std::nullopt)`.
    auto* select
        = new PriceEndingSelect(rulesValueText(endingValue(std::nullopt), {}, localization), std::move(onChanged));
    select->select()->setObjectName(QStringLiteral("editorEndingSelect"));
    select->setFixedWidth(kSelectWidth);
    return select;
}

// Precedence is amount, then plain text, then translated text. A value carrying none of them reads
// as an empty string.
QString rulesValueText(const RulesValue& value, const std::string& currency, const Localization& localization)
{
    if (value.amount) {
        return formatCurrency(currency, *value.amount);
    }
    if (value.plain) {
        return qt(*value.plain);
    }
    return value.text ? localization.trText(*value.text) : QString();
}

// ---- The card -----------------------------------------------------------------------------------

PricingRulesCard::PricingRulesCard(const Localization& localization, Actions actions, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , actions_(std::move(actions))
    , strategy_(new StrategySummaryField([this] { openStrategyPicker(); }))
    , minimum_(new QComboBox)
    , ending_(editorEndingSelect(localization,
                                 [this](std::optional<double> ending) {
                                     // The action may be empty; a choice is then dropped instead
                                     // of calling an empty `std::function`.
                                     if (actions_.setEnding) {
                                         actions_.setEnding(ending);
                                     }
                                 }))
    , appleGroup_(nullptr)
    , preserve_(new AppSwitch)
    , startDate_(appButton({}, AppButtonVariant::outline, [this] { openStartDatePicker(); }))
{
    setObjectName(QStringLiteral("pricingRulesCard"));
    setMinimumWidth(kMinimumWidth);
    auto* content = new QWidget;
    auto* column = appColumn(content, 16);

    auto* title = new QWidget;
    auto* titleRow = appRow(title, 12);
    auto* tile = new AppSurface(new AppIconView(AppIconRole::strategies, 18, tokenColor(&AppColorTokens::primary)),
                                {.variant = AppSurfaceVariant::flat, .padding = QMargins(8, 8, 8, 8)});
    titleRow->addWidget(tile, 0, Qt::AlignTop);
    QLabel* heading = styledLabel(localization_.tr(LocalizationKeys::priceAdjustmentSettings),
                                  AppTextRole{&AppTypography::cardTitle});
    heading->setWordWrap(true);
    titleRow->addWidget(heading, 1, Qt::AlignVCenter);
    column->addWidget(title);

    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, 8, 8);
    // The chip order is strategy, minimum, ending. `present` addresses `chips_[0..2]` by this
    // order, so the two places must change together.
    for (const AppIconRole icon : {AppIconRole::strategies, AppIconRole::download, AppIconRole::check}) {
        auto* chip = new RulesSummaryChip(icon);
        // The rules read whole while a card or toast shows.
        declareReadable(*chip);
        flow->addWidget(chip);
        chips_.push_back(chip);
    }
    column->addWidget(chips);

    auto* strategyControl = new QWidget;
    auto* strategyRow = appRow(strategyControl, 8);
    strategyRow->addWidget(strategy_, 1);
    auto* strategies
        = new AppIconButton(AppIconRole::strategies, localization_.tr(LocalizationKeys::priceStrategies), [this] {
              if (actions_.openStrategies) {
                  actions_.openStrategies();
              }
          });
    strategies->setObjectName(QStringLiteral("editorStrategiesButton"));
    strategyRow->addWidget(strategies, 0, Qt::AlignVCenter);
    strategyControl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    minimum_->setObjectName(QStringLiteral("editorMinimumSelect"));
    minimum_->setFixedWidth(kSelectWidth);
    // `activated` fires only on a user choice, not on `setCurrentIndex` from `presentMinimum`.
    // Presenting a view therefore does not echo back into `setMinimum`.
    QObject::connect(minimum_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && actions_.setMinimum) {
            actions_.setMinimum(minimum_->itemData(index).toDouble());
        }
    });
    column->addWidget(new ControlGroup(
        {new ConfigRow(localization_.tr(LocalizationKeys::pricingEditorLabelsStrategy), strategyControl),
         new ConfigRow(localization_.tr(LocalizationKeys::pricingEditorLabelsMinimumPrice), minimum_),
         new ConfigRow(localization_.tr(LocalizationKeys::pricingEditorLabelsPriceEnding), ending_)}));

    // The App Store's own rows: whether subscribers keep their price, and from which day.
    auto* preserveRow = new QWidget;
    auto* preserveLine = appRow(preserveRow, 16);
    auto* preserveTexts = new QWidget;
    auto* preserveColumn = appColumn(preserveTexts, 4);
    QLabel* preserveTitle = styledLabel(localization_.tr(LocalizationKeys::preserveCurrentPrices),
                                        AppTextRole{&AppTypography::bodyStrong});
    preserveTitle->setWordWrap(true);
    preserveColumn->addWidget(preserveTitle);
    QLabel* description = mutedLabel(localization_.tr(LocalizationKeys::preserveCurrentPricesDesc));
    description->setWordWrap(true);
    preserveColumn->addWidget(description);
    auto* note = new QWidget;
    auto* noteRow = appRow(note, 6);
    noteRow->addWidget(new AppIconView(AppIconRole::info, 14, tokenColor(&AppColorTokens::info)), 0, Qt::AlignTop);
    QLabel* noteText = styledLabel(localization_.tr(LocalizationKeys::preserveCurrentPricesInfo),
                                   AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
    noteText->setWordWrap(true);
    noteRow->addWidget(noteText, 1);
    preserveColumn->addWidget(note);
    preserveLine->addWidget(preserveTexts, 1);
    preserve_->setObjectName(QStringLiteral("editorPreserveSwitch"));
    preserve_->setAccessibleName(localization_.tr(LocalizationKeys::preserveCurrentPrices));
    QObject::connect(preserve_, &AppSwitch::clicked, this, [this](bool on) {
        if (actions_.setPreserve) {
            actions_.setPreserve(on);
        }
    });
    preserveLine->addWidget(preserve_, 0, Qt::AlignTop);

    startDate_->setObjectName(QStringLiteral("editorStartDateButton"));
    startDate_->setIcon(AppIcon::icon(AppIconRole::changes));
    startDate_->setMinimumWidth(160);
    // `appleGroup_` starts as null in the initializer list and is only assigned here, after the
    // rows it frames exist.
    appleGroup_ = new ControlGroup(
        {preserveRow, new ConfigRow(localization_.tr(LocalizationKeys::pricingEditorLabelsStartDate), startDate_)});
    appleGroup_->setObjectName(QStringLiteral("editorAppleRules"));
    // The group wraps each row in padding: the wrapper is what hides.
    preserveRow_ = preserveRow->parentWidget();
    column->addWidget(appleGroup_);

    auto* surface = new AppSurface(content, {.variant = AppSurfaceVariant::flat});
    auto* outer = appColumn(this);
    outer->addWidget(surface);
}

void PricingRulesCard::present(const PricingRulesCardView& view)
{
    // Compared against the previous view before it is overwritten. `count() == 0` forces a fill on
    // the first call, and again whenever the last ladder gave no options. Otherwise the items are
    // rebuilt only when the ladder or the currency changes.
    const bool ladderChanged
        = view.baseLadder != view_.baseLadder || view.baseCurrency != view_.baseCurrency || minimum_->count() == 0;
    view_ = view;
    const MessageTranslator translate = localization_.messageTranslator();
    const std::string label = strategyLabel(view.strategyKey, view.customStrategies, translate, view.platform);
    const RulesChips chips = rulesChips(label, view.minimumPrice, view.preferredEnding);
    chips_[0]->setTexts(localization_.tr(LocalizationKeys::pricingEditorLabelsStrategy), qt(chips.strategyLabel));
    chips_[1]->setTexts(localization_.tr(LocalizationKeys::pricingEditorLabelsMinimumPrice),
                        rulesValueText(chips.minimum, view.baseCurrency, localization_));
    chips_[2]->setTexts(localization_.tr(LocalizationKeys::pricingEditorLabelsPriceEnding),
                        rulesValueText(chips.ending, view.baseCurrency, localization_));

    // Points into the argument `view`, which outlives this call, so the pointer stays valid for
    // the coverage count below.
    const StrategyCoverageSnapshot* coverage = view.coverage ? &*view.coverage : nullptr;
    const std::optional<UserText> coverageText = strategySupportedText(
        strategyCoverageCount(view.strategyKey, coverage, view.customStrategies), view.coverageLoading, view.platform);
    strategy_->present(view.strategyKey, qt(label),
                       coverageText ? std::optional(localization_.trText(*coverageText)) : std::nullopt);

    if (ladderChanged) {
        minimum_->clear();
        for (const RulesOption<double>& option : minimumPriceOptions(view.baseLadder)) {
            minimum_->addItem(rulesValueText(option.shown, view.baseCurrency, localization_), option.value);
        }
    }
    // Runs after any refill, so the match is made against the current ladder's items.
    presentMinimum();
    ending_->setValue(view.preferredEnding);

    // The whole App Store group is hidden for any other platform.
    appleGroup_->setVisible(view.platform == StorePlatform::apple);
    // Only a subscription has existing subscribers whose price the switch keeps.
    preserveRow_->setVisible(view.entityType == EntityType::subscription);
    // Set only when it differs, so a present that carries the same value leaves the switch
    // untouched.
    if (preserve_->isChecked() != view.preserveCurrentPrices) {
        preserve_->setChecked(view.preserveCurrentPrices);
    }
    // Shown in local time and formatted with the app's format locale.
    startDate_->setText(qt(formatShortDate(view.startDate.toLocal(), formatLocale())));
}

void PricingRulesCard::presentMinimum()
{
    // A minimum of zero or below is treated as 0. Item data and the view's price are doubles, so
    // they are matched within 1e-9 rather than by exact equality: for example, 0.99 from the view
    // selects the 0.99 item.
    const double shown = view_.minimumPrice > 0.0 ? view_.minimumPrice : 0.0;
    for (int index = 0; index < minimum_->count(); ++index) {
        if (std::abs(minimum_->itemData(index).toDouble() - shown) < 1e-9) {
            minimum_->setCurrentIndex(index);
            return;
        }
    }
    // A minimum that is not a ladder price still reads as its amount.
    minimum_->setCurrentIndex(-1);
    minimum_->setPlaceholderText(rulesValueText(minimumPriceValue(shown), view_.baseCurrency, localization_));
}

void PricingRulesCard::openStrategyPicker()
{
    // The request is built from the last presented view. The chosen key goes to `chooseStrategy`
    // if that action is set. The string names the task for `openStrategyPickerSheet`.
    openStrategyPickerSheet(
        this, localization_, strategyPickerRequestOf(view_, view_.platform),
        [this](const std::string& key) {
            if (actions_.chooseStrategy) {
                actions_.chooseStrategy(key);
            }
        },
        "PricingRulesCard.pickStrategy");
}

void PricingRulesCard::openStartDatePicker()
{
    // Starts the coroutine under this card, tagged with a name for `spawn`.
    spawn(this, pickStartDate(), "PricingRulesCard.pickStartDate");
}

QCoro::Task<> PricingRulesCard::pickStartDate()
{
    // The `QPointer` detects that the card was destroyed while the dialog was awaited. The bounds
    // are read before suspending.
    const QPointer<PricingRulesCard> self(this);
    const StartDateBounds bounds = view_.startDateBounds;
    const std::optional<QDate> picked = co_await showStartDatePicker(this, localization_, datePickerRange(bounds));
    // Returns when the card is gone, the picker returned no date, or no action is set. Only then
    // is touching `actions_` after the await avoided or skipped.
    if (self.isNull() || !picked || !actions_.setStartDate) {
        co_return;
    }
    // Passes the picked calendar day as separate year, month and day parts.
    actions_.setStartDate(picked->year(), picked->month(), picked->day());
}

}  // namespace ferrolin
