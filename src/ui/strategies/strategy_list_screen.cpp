/*
 * Shows the user's custom strategies as a page of cards laid out in one to three columns by width,
 * and routes the create, edit, delete and reload actions to the controller.
 * StrategyListScreen::buildPage wraps a scroll area in an AsyncView bound to the controller's
 * strategies, so each list it delivers goes through render into shown_ and then into arrange.
 * arrange empties the content column and fills it with either the empty state or a count line and
 * a grid of StrategyItemCard. Resizes of the view reach the screen through its event filter and
 * either lay the grid out again or only resize its rows. A language switch builds a new page and
 * drops the old one.
 */
#include "ui/strategies/strategy_list_screen.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "foundation/locale_format.h"
#include "logic/strategies/strategy_list_rules.h"
#include "logic/territory_names.h"
#include "services/support/task_helpers.h"
#include "state/app_scope.h"
#include "state/custom_strategies_controller.h"
#include "state/strategies/strategy_list_controller.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_scroll_area.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/async_view.h"
#include "ui/design_system/flow_layout.h"
#include "ui/design_system/navigator.h"
#include "ui/screen_action.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// Used both as the grid's spacing and in the card-width sum in sizeGridRows, so the rows are sized
// for the gaps the grid really leaves.
constexpr int kCardGap = 12;
// Width over height for multi-column cards: a 440 px wide card gets rows at least 200 px tall.
constexpr double kCardAspectRatio = 2.2;
// Enough factors to tell strategies apart at a glance; the count badge gives the rest.
constexpr std::size_t kPreviewFactors = 3;
// Passed to formatNumber for every factor, so all rows of a preview show the same precision.
constexpr int kFactorDecimals = 2;

// The update time in the one short-date style, in local time.
QString shortDate(const DateTime& time)
{
    // Converting to local time first makes the date the user's calendar day, not the day in the
    // zone the time was stored in.
    return QString::fromStdString(formatShortDate(time.toLocal(), formatLocale()));
}

// The card's updated date uses this muted caption style.
AppTextRole mutedCaption()
{
    return {.style = &AppTypography::caption, .color = tokenColor(&AppColorTokens::mutedForeground)};
}

QString deleteMessage(const Localization& localization, const std::string& name)
{
    // The strategy name fills the text's "name" placeholder; confirmDelete builds this before it
    // opens the dialog.
    return localization.tr(LocalizationKeys::deleteStrategyConfirm,
                           {{QStringLiteral("name"), QString::fromStdString(name)}});
}

// The first factors by territory name, each a name with its factor at the end of the row.
QWidget* factorPreview(const std::vector<StrategyFactorPreview>& factors)
{
    // The rows come in the order the caller gives them, four pixels apart.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("factor-preview"));
    QVBoxLayout* rows = appColumn(box, 4);
    for (const StrategyFactorPreview& factor : factors) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("factor-row"));
        QHBoxLayout* layout = appRow(row, 8);
        auto* name = new AppElidedLabel(QString::fromStdString(factor.territory), AppTextRole{});
        name->setObjectName(QStringLiteral("factor-territory"));
        // Stretch 1 gives the name all the spare width, so a long territory name is elided rather
        // than pushing the factor out of the row.
        layout->addWidget(name, 1);
        QLabel* value = styledLabel(QString::fromStdString(formatNumber(factor.factor, kFactorDecimals)),
                                    AppTextRole{.style = &AppTypography::numeric});
        value->setObjectName(QStringLiteral("factor-value"));
        layout->addWidget(value);
        rows->addWidget(row);
    }
    // The caller takes ownership by adding the box to a layout.
    return box;
}

}  // namespace

StrategyItemCard::StrategyItemCard(const CustomStrategy& strategy, const ScreenContext& context,
                                   const std::map<std::string, std::string>& territoryNames,
                                   std::function<void()> onEdit, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent)
    , strategy_(strategy)
{
    const Localization& localization = context.localization;
    // Counted over all the strategy's factors, not only the preview, so the badge reports every
    // country.
    const int factorCount = static_cast<int>(strategy.factors.size());
    auto* body = new QWidget;
    QVBoxLayout* column = appColumn(body, 10);

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    QLabel* name = styledLabel(shownName(strategy.name), AppTextRole{.style = &AppTypography::bodyStrong});
    name->setObjectName(QStringLiteral("strategy-name"));
    name->setWordWrap(true);
    top->addWidget(name, 1, Qt::AlignVCenter);
    // onEdit is copied here and moved into the surface's tap handler further down; moving it here
    // would leave the surface with an empty handler.
    auto* edit = new AppIconButton(AppIconRole::chevronRight, localization.tr(LocalizationKeys::editStrategy), onEdit);
    edit->setObjectName(QStringLiteral("edit-strategy"));
    auto* remove
        = new AppIconButton(AppIconRole::close, localization.tr(LocalizationKeys::deleteStrategy), std::move(onDelete));
    remove->setObjectName(QStringLiteral("delete-strategy"));
    // The chevron that opens the strategy comes last, where every list row of the app has it.
    top->addWidget(remove, 0, Qt::AlignVCenter);
    top->addWidget(edit, 0, Qt::AlignVCenter);
    column->addLayout(top);

    auto* facts = new QWidget;
    auto* flow = new FlowLayout(facts, 12, 6);
    auto* countries = new AppStatusBadge(localization.tr(LocalizationKeys::strategiesCountriesCount,
                                                         {{QStringLiteral("count"), QString::number(factorCount)}}),
                                         AppIconRole::home, AppStatusTone::info);
    countries->setObjectName(QStringLiteral("country-count"));
    flow->addWidget(countries);
    // An undated strategy shows no date: an unlabelled "1 Jan 1970" would read as a real one.
    if (const std::optional<DateTime> changed = strategyCardDate(strategy)) {
        auto* date = new QWidget;
        auto* dateRow = new QHBoxLayout(date);
        dateRow->setContentsMargins(0, 0, 0, 0);
        dateRow->setSpacing(4);
        dateRow->addWidget(new AppIconView(AppIconRole::changes, 14, tokenColor(&AppColorTokens::mutedForeground)));
        QLabel* updated = styledLabel(shortDate(*changed), mutedCaption());
        updated->setObjectName(QStringLiteral("updated-date"));
        dateRow->addWidget(updated);
        flow->addWidget(date);
    }
    column->addWidget(facts);

    // A strategy without factors gets no preview widget at all.
    if (factorCount > 0) {
        column->addWidget(factorPreview(
            strategyFactorPreview(strategy, territoryNames, localization.locale().toStdString(), kPreviewFactors)));
    }
    // When sizeGridRows makes the row taller than the card's content, this stretch keeps the
    // content at the top.
    column->addStretch(1);

    // The whole card opens the editor when tapped, with the strategy's shown name as its
    // accessible label; delete stays on its own button.
    auto* surface = new AppSurface(body,
                                   {.variant = AppSurfaceVariant::interactive,
                                    .onTap = std::move(onEdit),
                                    .semanticLabel = shownName(strategy.name)});
    QVBoxLayout* holder = appColumn(this);
    holder->addWidget(surface);
}

StrategyListScreen::StrategyListScreen(const ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , controller_(std::make_unique<StrategyListController>(context.scope))
    , territoryNames_(englishTerritoryNames(context.scope.assets()))
{
    setObjectName(QStringLiteral("strategy-list-page"));
    (void)appColumn(this);
    // buildPage adds the page through layout(), which is the column installed just above.
    buildPage();
}

// Every text is set when the page is built: a language switch builds it again over the same list.
void StrategyListScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && page_ != nullptr) {
        // Later, not now: the event goes on to the old page's children once this returns.
        page_->hide();
        page_->deleteLater();
        // The grid belongs to the old page's content; clearing it keeps sizeGridRows from touching
        // a layout that is about to be deleted.
        grid_ = nullptr;
        buildPage();
    }
}

// Each call makes a new scroll area, content column and AsyncView and replaces the members that
// point at the old ones.
void StrategyListScreen::buildPage()
{
    const Localization& localization = context_.localization;
    auto* scroll = new AppScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    contentLayout_ = appColumn(content_);
    scroll->setWidget(content_);
    // The view shows five skeleton lines while loading and the failedToLoad text if loading fails.
    view_ = new AsyncView(scroll, localization, {.failureKey = LocalizationKeys::failedToLoad, .skeletonLines = 5});
    view_->bind(controller_->strategies(),
                [this](const std::vector<CustomStrategy>& strategies) { render(strategies); });

    QPushButton* create = appButton(localization.tr(LocalizationKeys::createStrategy), AppButtonVariant::primary,
                                    [this] { spawn(this, openEditor(std::nullopt), "StrategyList.create"); });
    create->setObjectName(QStringLiteral("create-strategy"));
    QPushButton* competitors
        = appButton(localization.tr(LocalizationKeys::competitorAnalysis), AppButtonVariant::outline,
                    [this] { showRoute(this, context_, kCompetitorAnalysisRoute); });
    competitors->setObjectName(QStringLiteral("competitor-analysis"));
    QPushButton* reload = appButton(localization.tr(LocalizationKeys::strategiesRefresh), AppButtonVariant::ghost,
                                    [this] { spawn(this, refresh(), "StrategyList.refresh"); });
    reload->setObjectName(QStringLiteral("refresh-strategies"));

    auto* header
        = new AppPageHeader({.title = localization.tr(LocalizationKeys::priceStrategies),
                             .description = localization.tr(LocalizationKeys::strategiesStrategyListDescription),
                             .trailing = create,
                             .actions = {reload, competitors}},
                            localization);
    // The columns are computed from the view's width, so resizes of the view, not of the screen,
    // drive the layout.
    view_->installEventFilter(this);
    page_ = new AppPageScaffold({.body = view_, .header = header, .scrollable = false});
    declareTrayPlace(*page_, {.scrollView = scroll});
    // The layout is the column made in the constructor.
    layout()->addWidget(page_);
}

StrategyListScreen::~StrategyListScreen() = default;

QCoro::Task<> StrategyListScreen::openEditor(std::optional<CustomStrategy> strategy)
{
    // The editor route may outlive this screen; the guard keeps the reload from running on a
    // destroyed one.
    const QPointer<StrategyListScreen> self(this);
    RouteArguments arguments;
    if (strategy) {
        // Editing sends the strategy's id; creating sends no argument.
        arguments.insert(kStrategyIdArgument, QString::fromStdString(strategy->id));
    }
    co_await pushRoute(context_, kStrategyEditorRoute, arguments);
    if (!self) {
        co_return;
    }
    // The reload happens whether the editor saved or not.
    co_await controller_->load();
}

QCoro::Task<> StrategyListScreen::confirmDelete(CustomStrategy strategy)
{
    const QPointer<StrategyListScreen> self(this);
    const Localization& localization = context_.localization;
    const QString message = deleteMessage(localization, strategy.name);
    // The dialog has the strategy-delete title, the named message and confirm and cancel labels;
    // only confirming gives true.
    const bool confirmed = co_await showAppConfirmDialog(this, localization.tr(LocalizationKeys::deleteStrategy),
                                                         message, localization.tr(LocalizationKeys::delete_),
                                                         localization.tr(LocalizationKeys::cancel));
    if (!self || !confirmed) {
        co_return;
    }
    // A failed delete leaves the list as it was and says nothing here.
    const ScreenActionOptions options{.failureKey = LocalizationKeys::failedToLoad};
    (void)co_await runScreenAction(this, controller_->deleteById(strategy.id), options);
}

QCoro::Task<> StrategyListScreen::refresh()
{
    // The reloaded list reaches the cards through the view's binding to the controller.
    co_await controller_->load();
}

bool StrategyListScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::Resize) {
        // A full re-layout only happens when the column count or inset changes; otherwise only the
        // row heights, which follow the width, need updating.
        if (strategyListColumns(view_->width()) != columns_ || strategyListInset(view_->width()) != inset_) {
            arrange();
        } else {
            sizeGridRows();
        }
    }
    // Events are passed on and never consumed.
    return QWidget::eventFilter(watched, event);
}

void StrategyListScreen::sizeGridRows()
{
    // In two or three columns every card is at least 2.2 times as wide as it is tall.
    if (grid_ == nullptr || columns_ < 2) {
        return;
    }
    // For a 1000 px view, 24 px inset and three columns: (1000 − 48 − 24) / 3 = 309 px wide, and
    // 309 / 2.2 gives rows 140 px tall.
    const int cardWidth = (view_->width() - 2 * inset_ - (columns_ - 1) * kCardGap) / columns_;
    const int cardHeight = static_cast<int>(static_cast<double>(cardWidth) / kCardAspectRatio);
    for (int row = 0; row < grid_->rowCount(); ++row) {
        grid_->setRowMinimumHeight(row, cardHeight);
    }
}

void StrategyListScreen::render(const std::vector<CustomStrategy>& strategies)
{
    shown_ = strategies;
    arrange();
}

void StrategyListScreen::arrange()
{
    // The width the page's body gives the list.
    columns_ = strategyListColumns(view_->width());
    inset_ = strategyListInset(view_->width());
    grid_ = nullptr;
    // takeAt(0) empties the column, stretch items included; those have no widget and are only
    // freed by the delete below.
    while (QLayoutItem* item = contentLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Later, as a card's own button may be what led here; out of the page at once.
            widget->hide();
            // Unparenting takes the widget off the page at once, while deleteLater waits for the
            // event loop.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    const Localization& localization = context_.localization;
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("strategy-cards"));
    // The empty state leaves grid_ null, so sizeGridRows does nothing until cards are shown.
    if (shown_.empty()) {
        QVBoxLayout* layout = appColumn(list);
        layout->setContentsMargins(inset_, 24, inset_, 32);
        auto* empty
            = new AppEmptyState(AppIconRole::strategies, localization.tr(LocalizationKeys::strategiesNoStrategyYet),
                                localization.tr(LocalizationKeys::strategiesCreateFirstStrategy));
        empty->setObjectName(QStringLiteral("strategy-empty"));
        layout->addStretch(1);
        layout->addWidget(empty, 0, Qt::AlignHCenter);
        layout->addStretch(1);
        // Stretch 1 lets the empty list fill the view, and the two stretches around the message
        // centre it vertically.
        contentLayout_->addWidget(list, 1);
        return;
    }
    // The page header names the list; above the cards only how many there are.
    QLabel* count = styledLabel(
        localization.tr(LocalizationKeys::strategiesStrategiesCount,
                        {{QStringLiteral("count"), QString::number(shown_.size())}}),
        AppTextRole{.style = &AppTypography::label, .color = tokenColor(&AppColorTokens::mutedForeground)});
    count->setObjectName(QStringLiteral("strategy-count"));
    count->setContentsMargins(inset_, 16, inset_, 0);
    contentLayout_->addWidget(count);

    auto* grid = new QGridLayout(list);
    grid->setContentsMargins(inset_, 8, inset_, 24);
    grid->setHorizontalSpacing(kCardGap);
    grid->setVerticalSpacing(kCardGap);
    // Cards fill the grid row by row: with three columns the fifth strategy, index 4, lands in row
    // 1, column 1.
    for (std::size_t index = 0; index < shown_.size(); ++index) {
        const CustomStrategy& strategy = shown_[index];
        auto* card = new StrategyItemCard(
            strategy, context_, territoryNames_,
            [this, strategy] { spawn(this, openEditor(strategy), "StrategyList.edit"); },
            [this, strategy] { spawn(this, confirmDelete(strategy), "StrategyList.delete"); });
        const int position = static_cast<int>(index);
        grid->addWidget(card, position / columns_, position % columns_);
    }
    for (int column = 0; column < columns_; ++column) {
        // Equal stretch gives equal column widths, which the card-width sum in sizeGridRows relies
        // on.
        grid->setColumnStretch(column, 1);
    }
    grid_ = grid;
    // grid_ must be set before this call, or it returns without sizing anything.
    sizeGridRows();
    contentLayout_->addWidget(list);
    // The trailing stretch keeps the cards at the top when the list is shorter than the view.
    contentLayout_->addStretch(1);
}

}  // namespace ferrolin
