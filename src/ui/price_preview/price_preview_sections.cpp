/*
 * Widgets for the price preview page: a country badge and a result tile for each territory, a base
 * price selector, and a rules selector for the strategy and the price ending. Each selector
 * reports the user's choices through its Actions callbacks and is refreshed by its present method.
 * The strategy combo is refilled under a QSignalBlocker and listens only to activated, so present
 * does not send the shown strategy back to the controller as a new choice. Every section is framed
 * by flatSurface, and the rules selector stacks its two fields or sets them side by side depending
 * on its width.
 */
#include "ui/price_preview/price_preview_sections.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "foundation/locale_format.h"
#include "foundation/number_text.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_surface.h"
#include "ui/widgets/price_ending_select.h"
#include "ui/widgets/searchable_price_select.h"
#include "ui/widgets/view_helpers.h"
#include "utils/currency_format.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// The shared muted caption style, used for the tile captions and the section footnotes.
const AppTextRole kMuted{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)};

// A flat surface holding `content`, the frame of every section of the page.
AppSurface* flatSurface(QWidget* content, QWidget* parent, int padding = 16)
{
    // This also installs a zero-margin layout on parent that holds the surface, so parent must not
    // already have a layout.
    auto* surface
        = new AppSurface(content, AppSurfaceOptions{.padding = QMargins(padding, padding, padding, padding)}, parent);
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);
    return surface;
}

// An icon beside a bold title, the head of the two control sections.
QWidget* sectionHead(AppIconRole icon, const QString& title, QWidget* trailing = nullptr)
{
    auto* head = new QWidget;
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new AppIconView(icon, 18, tokenColor(&AppColorTokens::primary)));
    row->addWidget(styledLabel(title, AppTextRole{&AppTypography::bodyStrong}), 1);
    if (trailing != nullptr) {
        row->addWidget(trailing);
    }
    return head;
}

// A bold muted label above a full-width select; `control` holds the select when it is not the
// select itself.
QWidget* selectField(const QString& label, QComboBox* select, QWidget* control = nullptr)
{
    auto* field = new QWidget;
    auto* column = appColumn(field, 6);
    QLabel* title = styledLabel(
        label, AppTextRole{&AppTypography::label, tokenColor(&AppColorTokens::mutedForeground), 0, QFont::Bold});
    // The buddy lets the label's mnemonic move focus to the select, and the accessible name gives
    // the select the same label for screen readers.
    title->setBuddy(select);
    select->setAccessibleName(label);
    column->addWidget(title);
    column->addWidget(control != nullptr ? control : select);
    return field;
}

void selectData(QComboBox& select, const QString& key)
{
    // Blocked so that the programmatic selection emits no change signals. A key that is not in the
    // list gives index -1, which leaves the select with no current item.
    const QSignalBlocker quiet(&select);
    select.setCurrentIndex(select.findData(key));
}

}  // namespace

CountryBadge::CountryBadge(const std::string& iso2, QWidget* parent)
    : QWidget(parent)
    , content_(countryBadgeContent(iso2))
{
    setObjectName(QStringLiteral("preview-country-badge"));
    auto* inner = new QWidget;
    auto* column = appColumn(inner);
    column->setAlignment(Qt::AlignCenter);
    // Exactly one of the two labels is added: the flag when the content has one, otherwise the
    // country code.
    if (!content_.flag.empty()) {
        QLabel* flag = styledLabel(qt(content_.flag), AppTextRole{&AppTypography::body, {}, 22});
        flag->setObjectName(QStringLiteral("preview-badge-flag"));
        flag->setAlignment(Qt::AlignCenter);
        column->addWidget(flag);
    }
    if (content_.flag.empty()) {
        QLabel* code = styledLabel(qt(content_.code), AppTextRole{&AppTypography::bodyStrong});
        code->setObjectName(QStringLiteral("preview-badge-code"));
        code->setAlignment(Qt::AlignCenter);
        column->addWidget(code);
    }
    flatSurface(inner, this, 2);
    // The badge is a fixed 48 by 48 square, so every tile's name column starts at the same place.
    setFixedSize(48, 48);
}

QString PreviewRowTile::caption(const PricePreviewRow& row)
{
    // The caption joins the two-letter code, the currency and the PPP factor, written to two
    // places and followed by a multiplication sign.
    return qt(row.iso2) + QStringLiteral(" · ") + qt(row.currency) + QStringLiteral(" · PPP ")
        + qt(formatNumber(row.factor, 2)) + QStringLiteral("\u00d7");
}

PreviewRowTile::PreviewRowTile(const PricePreviewRow& row, QWidget* parent)
    : QWidget(parent)
{
    // The three-letter code makes each tile's object name unique within the results.
    setObjectName(QStringLiteral("preview-row-") + qt(row.iso3));
    auto* inner = new QWidget;
    auto* line = new QHBoxLayout(inner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(new CountryBadge(row.iso2));

    auto* middle = new QWidget;
    auto* names = appColumn(middle, 2);
    auto* name = new AppElidedLabel(qt(row.countryName), AppTextRole{&AppTypography::bodyStrong});
    name->setObjectName(QStringLiteral("preview-row-name"));
    names->addWidget(name);
    QLabel* captionLabel = styledLabel(caption(row), kMuted);
    captionLabel->setObjectName(QStringLiteral("preview-row-caption"));
    // Codes in Latin letters still start where a right-to-left page's lines start, under the name.
    alignToLayoutStart(*captionLabel);
    names->addWidget(captionLabel);
    line->addWidget(middle, 1);

    auto* prices = new QWidget;
    auto* amounts = appColumn(prices, 2);
    QLabel* price = styledLabel(formatCurrency(row.currency, row.price),
                                AppTextRole{&AppTypography::numericLarge, {}, 0, QFont::ExtraBold});
    price->setObjectName(QStringLiteral("preview-row-price"));
    price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amounts->addWidget(price);
    // The base price is always formatted in USD, whatever the row's own currency is.
    QLabel* base = styledLabel(formatCurrency("USD", row.basePrice), kMuted);
    base->setObjectName(QStringLiteral("preview-row-base"));
    base->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amounts->addWidget(base);
    line->addWidget(prices);

    flatSurface(inner, this, 12);
}

BasePriceSelector::BasePriceSelector(const Localization& localization, Actions actions, QWidget* parent)
    : QWidget(parent)
    , actions_(std::move(actions))
    , position_(styledLabel(QString(), AppTextRole{&AppTypography::bodyStrong, tokenColor(&AppColorTokens::primary)}))
    , previous_(new AppIconButton(AppIconRole::chevronLeft,
                                  localization.trKey(QStringLiteral("feature_ux.preview.previous_price"))))
    , next_(new AppIconButton(AppIconRole::chevronRight,
                              localization.trKey(QStringLiteral("feature_ux.preview.next_price"))))
    , select_(new SearchablePriceSelect)
{
    setObjectName(QStringLiteral("preview-base-selector"));
    position_->setObjectName(QStringLiteral("preview-base-position"));
    previous_->setObjectName(QStringLiteral("preview-base-previous"));
    next_->setObjectName(QStringLiteral("preview-base-next"));
    select_->setObjectName(QStringLiteral("preview-base-select"));
    const QString selectPrice = localization.trKey(QStringLiteral("feature_ux.preview.select_price"));
    select_->setTexts(selectPrice, selectPrice, selectPrice);
    previous_->setOnPressed([this] { actions_.previous(); });
    next_->setOnPressed([this] { actions_.next(); });
    // An invalid value, such as a cleared selection, is ignored instead of being sent on as a
    // price.
    connect(select_, &SearchablePriceSelect::changed, this, [this](const QVariant& value) {
        if (value.isValid()) {
            actions_.choose(value.toDouble());
        }
    });

    auto* inner = new QWidget;
    auto* column = appColumn(inner, 12);
    column->addWidget(sectionHead(AppIconRole::preview,
                                  localization.trKey(QStringLiteral("feature_ux.preview.us_base_price")), position_));
    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    controls->addWidget(previous_);
    controls->addWidget(select_, 1);
    controls->addWidget(next_);
    column->addLayout(controls);
    QLabel* caption = styledLabel(localization.trKey(QStringLiteral("feature_ux.preview.official_points")), kMuted);
    caption->setWordWrap(true);
    column->addWidget(caption);
    flatSurface(inner, this);
}

void BasePriceSelector::present(const PricePreviewData& preview)
{
    std::vector<double> options;
    for (const PricePreviewBaseOption& option : preview.baseOptions) {
        options.push_back(option.price);
    }
    // The entries are rebuilt only when the list of ladder prices changes, so presenting the same
    // preview again leaves the select's options alone.
    if (options != shownOptions_) {
        std::vector<SearchablePriceOption> entries;
        for (const double price : options) {
            const QString label = formatCurrency("USD", price);
            // Each entry holds the price as its data and the USD text as its label; the label
            // followed by the price in fixed two-decimal form serves as the further text.
            entries.push_back({QVariant(price), label, label + QStringLiteral(" ") + qt(fixedNumberText(price, 2))});
        }
        select_->setOptions(std::move(entries));
        shownOptions_ = std::move(options);
    }
    const std::size_t count = preview.baseOptions.size();
    // The chosen ladder point, not the typed base price it was chosen for (4.99 by default, which
    // the ladder may lack): the select offers ladder prices only.
    select_->setValue(count > 0 ? QVariant(preview.baseOptions[preview.chosenIndex].price) : QVariant());
    // The position is one-based. For example, chosenIndex 2 out of 10 prices shows 3/10, and an
    // empty list shows 0/0.
    position_->setText(QStringLiteral("%1/%2").arg(count == 0 ? 0 : preview.chosenIndex + 1).arg(count));
    // Previous needs a point before the chosen one, and next needs one after it. For an empty
    // list, 0 + 1 < 0 is false, so next is disabled as well.
    previous_->setEnabled(count > 0 && preview.chosenIndex > 0);
    next_->setEnabled(preview.chosenIndex + 1 < count);
}

PreviewRulesSelector::PreviewRulesSelector(const Localization& localization, Actions actions, QWidget* parent)
    : QWidget(parent)
    , actions_(std::move(actions))
    , strategy_(new QComboBox)
    , ending_(new PriceEndingSelect(localization.tr(LocalizationKeys::featureUxPreviewNoPreference),
                                    [this](std::optional<double> ending) { actions_.chooseEnding(ending); }))
    , fields_(new QBoxLayout(QBoxLayout::TopToBottom))
{
    setObjectName(QStringLiteral("preview-rules-selector"));
    strategy_->setObjectName(QStringLiteral("preview-strategy-select"));
    ending_->select()->setObjectName(QStringLiteral("preview-ending-select"));
    // activated fires only for the user's own choices, not for the programmatic changes made in
    // present.
    connect(strategy_, &QComboBox::activated, this,
            [this](int index) { actions_.chooseStrategy(strategy_->itemData(index).toString().toStdString()); });

    auto* inner = new QWidget;
    auto* column = appColumn(inner, 12);
    column->addWidget(
        sectionHead(AppIconRole::strategies, localization.trKey(QStringLiteral("feature_ux.preview.pricing_rules"))));
    fields_->setSpacing(12);
    fields_->addWidget(selectField(localization.trKey(QStringLiteral("feature_ux.preview.strategy")), strategy_), 1);
    fields_->addWidget(
        selectField(localization.trKey(QStringLiteral("feature_ux.preview.price_ending")), ending_->select(), ending_),
        1);
    column->addLayout(fields_);
    QLabel* caption = styledLabel(localization.trKey(QStringLiteral("feature_ux.preview.recalculation")), kMuted);
    caption->setWordWrap(true);
    column->addWidget(caption);
    flatSurface(inner, this);
}

void PreviewRulesSelector::present(const std::vector<StrategyOption>& strategies, const std::string& strategyKey,
                                   const QString& strategyLabel, const std::optional<double>& ending)
{
    {
        // The blocker's scope ends before selectData, which blocks the signals again itself.
        const QSignalBlocker quiet(strategy_);
        strategy_->clear();
        bool offered = false;
        for (const StrategyOption& option : strategies) {
            strategy_->addItem(qt(option.label), qt(option.key));
            offered = offered || option.key == strategyKey;
        }
        // A current key that is missing from the options still gets an entry with the given label,
        // so the combo can show it. For example, options a and b with key c produce three items,
        // with c last.
        if (!offered) {
            strategy_->addItem(strategyLabel, qt(strategyKey));
        }
    }
    selectData(*strategy_, qt(strategyKey));
    ending_->setValue(ending);
}

QComboBox* PreviewRulesSelector::endingSelect() const
{
    return ending_->select();
}

bool PreviewRulesSelector::isSideBySide() const
{
    return fields_->direction() == QBoxLayout::LeftToRight;
}

void PreviewRulesSelector::resizeEvent(QResizeEvent* event)
{
    arrange(event->size().width());
    QWidget::resizeEvent(event);
}

void PreviewRulesSelector::arrange(int width)
{
    // The two fields sit side by side from kSideBySideWidth and are stacked below it; the
    // direction is set only when it actually changes.
    const auto direction = width >= kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (fields_->direction() != direction) {
        fields_->setDirection(direction);
    }
}

}  // namespace ferrolin
