/*
 * Builds the base-price card of the pricing editor: a header and description, a tinted box with
 * the territory name and amount, and, beside them, a spinner, a searchable price select or a
 * read-again button, with an optional scheduled-change box below. present() takes a
 * BasePriceSectionView and ignores one equal to the last. It rebuilds the select's options only
 * when the ladder or currency differ, and the scheduled-change box only when that change differs.
 * A pick calls onPick with the chosen point's id. The read-again button calls whatever
 * setReadAgain stored last.
 */
#include "ui/pricing_editor/base_price_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "foundation/locale_format.h"
#include "logic/pricing_editor/editor_rules_model.h"
#include "logic/us_pacific_calendar.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/pricing_editor/pricing_rules_card.h"
#include "ui/widgets/searchable_price_select.h"
#include "ui/widgets/view_helpers.h"
#include "utils/currency_format.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// The amount's normal role: the large numeric typeface, no colour override, size 24, bold.
// present() applies it again after a price was shown as unread.
const AppTextRole kAmountRole{&AppTypography::numericLarge, {}, 24, QFont::Bold};
// The width limits handed to the select's setWidthLimits.
constexpr int kListMinWidth = 160;
constexpr int kListMaxWidth = 320;

}  // namespace

// Stores member pointers, not colours, so each paint reads the current theme's tokens, and a theme
// switch shows at the next repaint.
TintedBox::TintedBox(QColor AppColorTokens::*fill, QColor AppColorTokens::*edge, QWidget* parent)
    : QWidget(parent)
    , fill_(fill)
    , edge_(edge)
{ }

void TintedBox::paintEvent(QPaintEvent*)
{
    const AppColorTokens& tokens = AppTheme::instance().appColors();
    QPainter painter(this);
    paintRoundedPanel(painter, rect(), 12, tokens.*fill_, tokens.*edge_);
}

// The labels start empty for the caller to fill. The text column stretches, so controls the caller
// adds to the row sit on its right.
BasePriceBox basePriceBox()
{
    auto* box = new TintedBox(&AppColorTokens::surfaceSubtle, &AppColorTokens::border);
    QHBoxLayout* row = appRow(box, 16);
    row->setContentsMargins(16, 14, 16, 14);
    auto* texts = new QWidget;
    QVBoxLayout* column = appColumn(texts, 2);
    QLabel* territory
        = styledLabel({}, AppTextRole{&AppTypography::label, tokenColor(&AppColorTokens::mutedForeground)});
    QLabel* amount = styledLabel({}, kAmountRole);
    column->addWidget(territory);
    column->addWidget(amount);
    row->addWidget(texts, 1);
    return {.box = box, .row = row, .territory = territory, .amount = amount};
}

std::vector<SearchablePriceOption> ladderPriceOptions(const std::vector<ApplePricePoint>& ladder,
                                                      const std::string& currency)
{
    std::vector<SearchablePriceOption> options;
    // Each option's value is the point id. The search text joins the formatted label and the
    // option's plainPrice with a space, so a search can match either form.
    for (const BasePriceOption& option : basePriceOptions(ladder)) {
        const QString label = formatCurrency(currency, option.price);
        options.push_back(
            {.value = qt(option.id), .label = label, .searchText = label + QLatin1Char(' ') + qt(option.plainPrice)});
    }
    return options;
}

BasePriceSection::BasePriceSection(const Localization& localization, std::function<void(const std::string&)> onPick,
                                   QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , onPick_(std::move(onPick))
    , spinner_(new AppIconView(AppIconRole::running, 24, tokenColor(&AppColorTokens::primary)))
    , select_(new SearchablePriceSelect)
    , readAgain_(appButton(localization.tr(LocalizationKeys::featureUxPricingReadPricesAgain),
                           AppButtonVariant::outline, [this] {
                               // onReadAgain_ is read at click time, so setReadAgain may be called
                               // after construction; until then a click does nothing.
                               if (onReadAgain_) {
                                   onReadAgain_();
                               }
                           }))
{
    setObjectName(QStringLiteral("basePriceSection"));
    auto* content = new QWidget;
    auto* column = appColumn(content, 12);

    auto* header = new QWidget;
    auto* headerRow = appRow(header, 10);
    headerRow->addWidget(new AppIconView(AppIconRole::strategies, 18, tokenColor(&AppColorTokens::primary)), 0,
                         Qt::AlignVCenter);
    headerRow->addWidget(styledLabel(localization_.tr(LocalizationKeys::basePrice),
                                     AppTextRole{&AppTypography::cardTitle, {}, 16, QFont::DemiBold}),
                         1);
    column->addWidget(header);
    QLabel* description
        = styledLabel(localization_.tr(LocalizationKeys::pricingPppAdjustmentsRelativeToPrice),
                      AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
    description->setWordWrap(true);
    column->addWidget(description);

    const BasePriceBox priceBox = basePriceBox();
    QWidget* box = priceBox.box;
    QHBoxLayout* boxRow = priceBox.row;
    territory_ = priceBox.territory;
    amount_ = priceBox.amount;
    territory_->setObjectName(QStringLiteral("baseTerritoryName"));
    // A long territory name wraps beside the price list instead of widening the page past a
    // phone-wide view.
    territory_->setWordWrap(true);
    amount_->setObjectName(QStringLiteral("basePriceAmount"));
    spinner_->setObjectName(QStringLiteral("basePriceSpinner"));
    boxRow->addWidget(spinner_, 0, Qt::AlignVCenter);
    select_->setObjectName(QStringLiteral("basePriceSelect"));
    // These are placeholder texts. The first present() always replaces them, because an empty
    // view_ counts as a changed ladder.
    select_->setTexts(localization_.tr(LocalizationKeys::commonSelect),
                      localization_.tr(LocalizationKeys::featureUxPreviewSelectPrice),
                      localization_.tr(LocalizationKeys::featureUxPreviewSelectPrice));
    select_->setWidthLimits(kListMinWidth, kListMaxWidth);
    QObject::connect(select_, &SearchablePriceSelect::changed, this, [this](const QVariant& value) {
        // An invalid value (no selection) is not forwarded, so onPick always receives a point id.
        if (value.isValid() && onPick_) {
            onPick_(value.toString().toStdString());
        }
    });
    boxRow->addWidget(select_, 0, Qt::AlignVCenter);
    readAgain_->setObjectName(QStringLiteral("basePriceReadAgain"));
    readAgain_->setIcon(AppIcon::icon(AppIconRole::refresh));
    // Stays hidden until present() sees a price it could not read.
    readAgain_->hide();
    boxRow->addWidget(readAgain_, 0, Qt::AlignVCenter);
    column->addWidget(box);

    auto* changeBox = new QWidget;
    // Holds at most one scheduled-change box, the one stored in change_.
    changeHolder_ = appColumn(changeBox);
    column->addWidget(changeBox);

    auto* surface = new AppSurface(content, {.variant = AppSurfaceVariant::flat});
    auto* outer = appColumn(this);
    outer->addWidget(surface);
}

void BasePriceSection::present(const BasePriceSectionView& view)
{
    // An equal view returns at once, so repeated presents leave the select and the scheduled box
    // untouched.
    if (view_ == view) {
        return;
    }
    // A first present has no view_, so both flags are true and the options and scheduled box are
    // built.
    const bool ladderChanged = !view_ || view_->ladder != view.ladder || view_->currency != view.currency;
    const bool changeChanged = !view_ || view_->scheduledChange != view.scheduledChange;
    view_ = view;

    territory_->setText(qt(view.territoryTitle));
    amount_->setText(view.priceUnread ? localization_.tr(LocalizationKeys::featureUxPricingCurrentPriceUnread)
                                      : rulesValueText(basePriceValue(view.ladder, view.effectivePointId),
                                                       view.currency, localization_));
    // The same role as basePriceBox() gives the amount; a sentence in the colour of a failure.
    applyTextRole(*amount_,
                  view.priceUnread ? AppTextRole{&AppTypography::label, tokenColor(&AppColorTokens::destructive), 15,
                                                 QFont::DemiBold}
                                   : kAmountRole);
    const BasePriceControl control = basePriceControl(view.territoryLoading, view.ladder);
    // An unread price shows only the read-again button. Otherwise basePriceControl chooses between
    // the spinner and the select from the loading flag and the ladder.
    spinner_->setVisible(!view.priceUnread && control == BasePriceControl::spinner);
    select_->setVisible(!view.priceUnread && control == BasePriceControl::select);
    readAgain_->setVisible(view.priceUnread);
    if (ladderChanged) {
        select_->setOptions(ladderPriceOptions(view.ladder, view.currency));
        // The no-match text is recomputed with the options, because it quotes the new ladder's
        // lowest and highest price.
        select_->setTexts(localization_.tr(LocalizationKeys::commonSelect), noMatchText(view.ladder, view.currency),
                          localization_.tr(LocalizationKeys::featureUxPreviewSelectPrice));
    }
    // Outside changes (the store's price, undo) show in the select as well as a pick.
    const QVariant value = view.effectivePointId ? QVariant(qt(*view.effectivePointId)) : QVariant();
    // The select is set only when its value differs, so a present that only repeats the current
    // point leaves it as it is.
    if (select_->value() != value) {
        select_->setValue(value);
    }

    if (changeChanged) {
        // Deleting the old box also takes it out of changeHolder_. A view without a scheduled
        // change leaves the holder empty.
        delete change_;
        change_ = nullptr;
        if (view.scheduledChange) {
            change_ = buildScheduledChange(*view.scheduledChange);
            changeHolder_->addWidget(change_);
        }
    }
}

QString BasePriceSection::noMatchText(const std::vector<ApplePricePoint>& ladder, const std::string& currency) const
{
    // An empty ladder has no range to quote, so the plain select-price text is used.
    if (ladder.empty()) {
        return localization_.tr(LocalizationKeys::featureUxPreviewSelectPrice);
    }
    // A search for a price the store does not take (below its first point, above its last, or
    // no number at all) is told where the store's prices lie, so the user can search again.
    const auto [lowest, highest]
        = std::ranges::minmax_element(ladder, {}, [](const ApplePricePoint& point) { return point.customerPrice; });
    return localization_.tr(LocalizationKeys::featureUxPreviewNoPricePointMatches,
                            {{QStringLiteral("lowest"), formatCurrency(currency, lowest->customerPrice)},
                             {QStringLiteral("highest"), formatCurrency(currency, highest->customerPrice)}});
}

void BasePriceSection::setReadAgain(std::function<void()> readAgain)
{
    // Only stored here; the read-again button's lambda looks it up when clicked.
    onReadAgain_ = std::move(readAgain);
}

QWidget* BasePriceSection::buildScheduledChange(const AppleUpcomingPriceChange& change) const
{
    auto* box = new TintedBox(&AppColorTokens::infoSurface, &AppColorTokens::border);
    box->setObjectName(QStringLiteral("baseScheduledChange"));
    box->setAccessibleName(localization_.tr(LocalizationKeys::upcomingChanges));
    auto* column = appColumn(box, 8);
    column->setContentsMargins(16, 12, 16, 12);

    auto* heading = new QWidget;
    auto* headingRow = appRow(heading, 8);
    headingRow->addWidget(new AppIconView(AppIconRole::changes, 16, tokenColor(&AppColorTokens::info)), 0,
                          Qt::AlignVCenter);
    headingRow->addWidget(styledLabel(localization_.tr(LocalizationKeys::upcomingChanges),
                                      AppTextRole{&AppTypography::label, {}, 13, QFont::DemiBold}),
                          1);
    // Every scheduled change gets the approved badge; the box shows no other status.
    headingRow->addWidget(new AppStatusBadge(localization_.tr(LocalizationKeys::featureUxAutomationStatusApproved),
                                             AppIconRole::success, AppStatusTone::success));
    column->addWidget(heading);

    auto* prices = new QWidget;
    auto* priceRow = appRow(prices, 8);
    // Without a current price, only the new price shows, with no arrow before it.
    if (change.currentPrice) {
        QLabel* current = styledLabel(
            localization_.tr(LocalizationKeys::currentPrice,
                             {{QStringLiteral("price"), formatCurrency(change.currencyCode, *change.currentPrice)}}),
            AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::mutedForeground)});
        current->setObjectName(QStringLiteral("baseChangeCurrent"));
        priceRow->addWidget(current, 0, Qt::AlignVCenter);
        auto* arrow = new AppIconView(AppIconRole::chevronRight, 16, tokenColor(&AppColorTokens::mutedForeground));
        arrow->setObjectName(QStringLiteral("baseChangeArrow"));
        priceRow->addWidget(arrow, 0, Qt::AlignVCenter);
    }
    QLabel* next = styledLabel(formatCurrency(change.currencyCode, change.newPrice),
                               AppTextRole{&AppTypography::numericLarge, {}, 20, QFont::Bold});
    next->setObjectName(QStringLiteral("baseChangeNew"));
    priceRow->addWidget(next, 0, Qt::AlignVCenter);
    priceRow->addStretch(1);
    column->addWidget(prices);

    // The effective date goes through usPacificDay before it is formatted as a short date in
    // formatLocale().
    QLabel* caption = styledLabel(
        localization_.tr(
            LocalizationKeys::upcomingChangesDescription,
            {{QStringLiteral("date"),
              QString::fromStdString(formatShortDate(usPacificDay(change.effectiveDate), formatLocale()))}}),
        AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
    caption->setWordWrap(true);
    column->addWidget(caption);
    return box;
}

}  // namespace ferrolin
