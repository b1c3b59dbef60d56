/*
 * Builds the competitor watchlist page, the page for one watched app, and the price-change card
 * that page lists. The watchlist binds its column to the scope's watch-item controller through an
 * AsyncView, whose callback renders each item list it hands over; each row can refresh, remove or
 * open the detail route by id. The detail page owns its own controller, hooks render to it with
 * watch, and rebuilds its whole body from the controller's body state each time. Both pages set
 * every text at build time, so a language change replaces the page scaffold with a freshly built
 * one. Every render first empties its column with clearCompetitorColumn, so render may run any
 * number of times.
 */
#include "ui/competitor/competitor_watch_screens.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/bidi_text.h"
#include "foundation/locale_format.h"
#include "foundation/message_format.h"
#include "logic/competitor/competitor_screen_rules.h"
#include "services/support/task_helpers.h"
#include "state/app_scope.h"
#include "state/competitor/competitor_watch_detail_controller.h"
#include "state/competitor_watch_controller.h"
#include "state/watch.h"
#include "ui/competitor/competitor_ui_support.h"
#include "ui/competitor/country_name_list.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_scroll_area.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/async_view.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// Placeholder bar count shared by the watchlist's loading view and the detail page's skeleton
// state.
constexpr int kSkeletonBars = 5;

// Apple items get the apps icon; any other platform gets the workflows icon.
AppIconRole platformIcon(CompetitorSourcePlatform platform)
{
    return platform == CompetitorSourcePlatform::apple ? AppIconRole::apps : AppIconRole::workflows;
}

// The tooltip of a refresh button: Google Play items cannot be checked.
QString refreshTooltip(const CompetitorWatchItem& item, const Localization& localization)
{
    // Only the text depends on the platform here; whether the button is enabled is decided apart,
    // by canRefreshWatchItem on the list and by the controller's canRefresh on the detail page.
    return item.platform == CompetitorSourcePlatform::apple
        ? localization.tr(LocalizationKeys::refreshFromStore)
        : localization.tr(LocalizationKeys::featureUxCompetitorNotSupported);
}

QScrollArea* scrolling(QWidget* content)
{
    // Frameless, resizing its content to the viewport width and never scrolling sideways, so long
    // names wrap instead of widening the page.
    auto* scroll = new AppScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// Names enough to recognise which markets failed; the count says the rest.
constexpr std::size_t kFailedNamesShown = 5;

QString joined(const std::vector<std::string>& codes)
{
    // Raw codes joined with a comma and space to prefill the countries editor, e.g. {"US", "DE"}
    // gives "US, DE".
    QStringList parts;
    for (const std::string& code : codes) {
        parts << QString::fromStdString(code);
    }
    return parts.join(QStringLiteral(", "));
}

// Markets by their names in the user's language, in its alphabetical order.
QString countryNames(const std::vector<std::string>& codes, const Localization& localization)
{
    // Also used for a single market on a change card, where the list holds one name.
    const std::string locale = localization.locale().toStdString();
    return QString::fromStdString(formatList(competitorCountryNames(codes, locale), locale));
}

// The first few names and how many more: a watch may track every market, and a banner about
// them all must not repeat the list above it.
QString fewNames(const std::vector<std::string>& names, const Localization& localization, std::size_t shown)
{
    const std::string locale = localization.locale().toStdString();
    // Copies at most shown names; the min keeps the end iterator inside the vector when it is
    // shorter.
    const std::vector<std::string> first(names.begin(),
                                         names.begin() + static_cast<std::ptrdiff_t>(std::min(shown, names.size())));
    // With shown 5, five names or fewer are listed whole; seven names give the first five through
    // formatListStart plus a count of 2 in the "and more" text.
    if (names.size() <= shown) {
        return QString::fromStdString(formatList(first, locale));
    }
    const QString list = QString::fromStdString(formatListStart(first, locale));
    return localization.trKey(
        QStringLiteral("feature_ux.review.territories_and_more"),
        {{QStringLiteral("names"), list}, {QStringLiteral("count"), QString::number(names.size() - shown)}});
}

// A trend line with its arrow head, rising or falling, in the tone of the move.
class TrendIcon : public QWidget {
public:
    TrendIcon(bool rising, int size)
        : rising_(rising)
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppColorTokens& tokens = AppTheme::instance().appColors();
        // Green-toned success for a rise, destructive for a fall, read from the theme on each
        // paint so a theme switch shows on the next repaint.
        QPen pen(rising_ ? tokens.success : tokens.destructive, 2.0);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const qreal w = width();
        const qreal h = height();
        // Drawn rising; a fall is its mirror image top to bottom.
        if (!rising_) {
            // Translate then flip maps y to h - y, so the line's end at 0.25h lands at 0.75h and
            // the arrow points down.
            painter.translate(0, h);
            painter.scale(1, -1);
        }
        QPainterPath line;
        // All points are fractions of the widget size: a zig-zag from lower left up to its end at
        // (0.9, 0.25).
        line.moveTo(w * 0.1, h * 0.8);
        line.lineTo(w * 0.4, h * 0.5);
        line.lineTo(w * 0.55, h * 0.65);
        line.lineTo(w * 0.9, h * 0.25);
        painter.drawPath(line);
        QPainterPath head;
        // The head is two strokes, one horizontal and one vertical, meeting at the line's end to
        // form the tip.
        head.moveTo(w * 0.62, h * 0.25);
        head.lineTo(w * 0.9, h * 0.25);
        head.lineTo(w * 0.9, h * 0.53);
        painter.drawPath(head);
    }

private:
    bool rising_;
};

}  // namespace

QString competitorCheckText(const CompetitorWatchItem& item, const Localization& localization)
{
    // Without a check time the never-checked text is shown whatever lastStatus holds.
    if (!item.lastCheckedAt) {
        return localization.tr(LocalizationKeys::featureUxCompetitorNeverChecked);
    }
    const std::optional<std::string> statusKey = competitorStatusLabelKey(item.lastStatus);
    // A status with no label key still yields a full sentence, with an em dash in its place.
    const QString status = statusKey ? competitorText(localization, *statusKey) : QStringLiteral("\u2014");
    return localization.tr(LocalizationKeys::featureUxCompetitorLastChecked,
                           {{QStringLiteral("time"), QString::fromStdString(formatLocalDateTime(*item.lastCheckedAt))},
                            {QStringLiteral("status"), status}});
}

CompetitorChangeCard::CompetitorChangeCard(const CompetitorSnapshotChange& change, const Localization& localization,
                                           QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("competitor-change-card"));
    // Every shown value but the date comes from competitorChangeCardText; the date is
    // change.current.fetchedAt formatted in local time.
    const CompetitorChangeCardText text = competitorChangeCardText(change);
    auto* body = new QWidget;
    QHBoxLayout* row = appRow(body, 12);
    auto* trend = new TrendIcon(text.rising, 20);
    trend->setObjectName(text.rising ? QStringLiteral("trend-rising") : QStringLiteral("trend-falling"));
    row->addWidget(trend, 0, Qt::AlignTop);
    auto* titles = new QWidget;
    QVBoxLayout* column = appColumn(titles, 2);
    // The market by its name, as the rest of the page names it.
    const QString country = countryNames({text.country}, localization);
    // The product goes through isolatedValue for the visible title, but enters the spoken summary
    // below unchanged.
    QLabel* title
        = styledLabel(country + QStringLiteral(" \u00b7 ") + QString::fromStdString(isolatedValue(text.product)),
                      AppTextRole{.style = &AppTypography::bodyStrong});
    title->setObjectName(QStringLiteral("change-title"));
    title->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(
        styledLabel(QString::fromStdString(formatLocalDateTime(change.current.fetchedAt)), competitorCaptionRole()));
    row->addWidget(titles, 1);
    // Old price on the first line, new price with the percent on the second, right-aligned in the
    // numeric style.
    QLabel* prices
        = styledLabel(QString::fromStdString(text.oldPrice + "\n" + text.newPrice + " (" + text.percent + ")"),
                      AppTextRole{.style = &AppTypography::numeric});
    prices->setObjectName(QStringLiteral("change-prices"));
    prices->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(prices);
    // One sentence holding every visible value; it becomes the surface's semantic label and the
    // accessible name of both surface and card, so the card is read as a single item.
    const QString summary = localization.tr(LocalizationKeys::featureUxCompetitorChangeSummary,
                                            {{QStringLiteral("country"), country},
                                             {QStringLiteral("product"), QString::fromStdString(text.product)},
                                             {QStringLiteral("oldPrice"), QString::fromStdString(text.oldPrice)},
                                             {QStringLiteral("newPrice"), QString::fromStdString(text.newPrice)},
                                             {QStringLiteral("percent"), QString::fromStdString(text.percent)}});
    auto* surface = new AppSurface(body, {.semanticLabel = summary});
    surface->setAccessibleName(summary);
    setAccessibleName(summary);
    QVBoxLayout* holder = appColumn(this);
    holder->addWidget(surface);
}

CompetitorWatchlistScreen::CompetitorWatchlistScreen(const ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , watchList_(context.scope.competitorWatchItemsProvider())
{
    setObjectName(QStringLiteral("competitor-watchlist-page"));
    (void)appColumn(this);
    buildPage();
}

// Every text is set when the page is built: a language switch builds it again over the same list.
void CompetitorWatchlistScreen::changeEvent(QEvent* event)
{
    // The base class handles the event first; only a language change with a page already built
    // triggers the rebuild.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && page_ != nullptr) {
        // Later, not now: the event goes on to the old page's children once this returns.
        page_->hide();
        page_->deleteLater();
        // The new page binds a new AsyncView to the same controller; the old view leaves with the
        // old page.
        buildPage();
    }
}

void CompetitorWatchlistScreen::buildPage()
{
    const Localization& localization = context_.localization;
    auto* content = new QWidget;
    // list_ now points at the new page's column, the only one render ever fills.
    list_ = appColumn(content, 10);
    list_->setContentsMargins(0, 12, 0, 24);
    QScrollArea* scroll = scrolling(content);
    view_ = new AsyncView(scroll, localization,
                          {.failureKey = LocalizationKeys::failedToLoad, .skeletonLines = kSkeletonBars});
    // Each item list the view hands over is rendered into list_.
    view_->bind(watchList_, [this](const std::vector<CompetitorWatchItem>& items) { render(items); });
    auto* header
        = new AppPageHeader({.title = localization.tr(LocalizationKeys::featureUxCompetitorWatchlist)}, localization);
    // Not scrollable itself, as its body already holds the scroll area, which is also the one
    // declared for the tray.
    page_ = new AppPageScaffold({.body = view_, .header = header, .scrollable = false});
    declareTrayPlace(*page_, {.scrollView = scroll});
    layout()->addWidget(page_);
}

void CompetitorWatchlistScreen::render(const std::vector<CompetitorWatchItem>& items)
{
    // Clearing removes the trailing stretch too, which is why each branch below adds it back.
    clearCompetitorColumn(list_);
    const Localization& localization = context_.localization;
    if (items.empty()) {
        // No items: the empty state with the manual-check notice replaces the list, and no rows
        // are built.
        auto* empty = new AppEmptyState(AppIconRole::preview,
                                        localization.tr(LocalizationKeys::featureUxCompetitorWatchlistEmpty),
                                        localization.tr(LocalizationKeys::featureUxCompetitorManualNotice));
        empty->setObjectName(QStringLiteral("watchlist-empty"));
        list_->addWidget(empty);
        list_->addStretch(1);
        return;
    }
    for (const CompetitorWatchItem& item : items) {
        list_->addWidget(row(item));
    }
    list_->addStretch(1);
}

QWidget* CompetitorWatchlistScreen::row(const CompetitorWatchItem& item)
{
    const Localization& localization = context_.localization;
    // An item without a display name is shown by its external app id.
    const QString name = QString::fromStdString(item.displayName.value_or(item.externalAppId));
    auto* body = new QWidget;
    QHBoxLayout* layout = appRow(body, 12);
    layout->addWidget(new AppIconView(platformIcon(item.platform), 24), 0, Qt::AlignVCenter);
    auto* texts = new QWidget;
    QVBoxLayout* column = appColumn(texts, 2);
    QLabel* title = styledLabel(name, AppTextRole{.style = &AppTypography::bodyStrong});
    title->setWordWrap(true);
    column->addWidget(title);
    QLabel* caption = styledLabel(competitorText(localization, competitorPlatformLabelKey(item.platform))
                                      + QStringLiteral(" \u00b7 ") + competitorCheckText(item, localization),
                                  competitorCaptionRole());
    caption->setObjectName(QStringLiteral("watch-caption"));
    caption->setWordWrap(true);
    column->addWidget(caption);
    layout->addWidget(texts, 1);

    // The refresh button captures the item by value, so its refresh call keeps the item even after
    // the list is rendered again; remove needs only the id.
    CompetitorWatchController* watchList = &watchList_;
    auto* refresh
        = new AppIconButton(AppIconRole::refresh, refreshTooltip(item, localization), [this, watchList, item] {
              spawn(this, watchList->refreshNow(item), "CompetitorWatchlist.refresh");
          });
    refresh->setObjectName(QStringLiteral("refresh-watch-item"));
    // Enabled only when canRefreshWatchItem allows it for this item and its current refreshing
    // state; read once, so it changes only when the row is rebuilt.
    refresh->setEnabled(canRefreshWatchItem(item, watchList_.isRefreshing(item.id)));
    layout->addWidget(refresh);
    auto* remove = new AppIconButton(
        AppIconRole::close, localization.tr(LocalizationKeys::clearAction),
        [this, watchList, id = item.id] { spawn(this, watchList->remove(id), "CompetitorWatchlist.remove"); });
    remove->setObjectName(QStringLiteral("remove-watch-item"));
    layout->addWidget(remove);

    // Tapping the row outside its buttons opens the detail route with the item's id as its
    // argument.
    auto* surface = new AppSurface(body,
                                   {.variant = AppSurfaceVariant::interactive,
                                    .onTap =
                                        [this, id = item.id] {
                                            showRoute(this, context_, kCompetitorWatchDetailRoute,
                                                      {{kCompetitorWatchIdArgument, QString::fromStdString(id)}});
                                        },
                                    .semanticLabel = name});
    surface->setObjectName(QStringLiteral("watch-item"));
    return surface;
}

CompetitorWatchDetailScreen::CompetitorWatchDetailScreen(const ScreenContext& context, std::string id, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , controller_(std::make_unique<CompetitorWatchDetailController>(context.scope, std::move(id)))
{
    setObjectName(QStringLiteral("competitor-watch-detail-page"));
    (void)appColumn(this);
    // buildPage must come first so body_ exists; watch then redraws on later changes, and the
    // direct render shows the current state at once.
    buildPage();
    watch(*controller_, this, [this] { render(); });
    render();
}

// Every text is set when the page is built: a language switch builds it again from the controller.
void CompetitorWatchDetailScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && page_ != nullptr) {
        // Later, not now: the event goes on to the old page's children once this returns.
        page_->hide();
        page_->deleteLater();
        buildPage();
        // Unlike the watchlist, nothing else fills the new body_, so it is rendered here straight
        // away.
        render();
    }
}

void CompetitorWatchDetailScreen::buildPage()
{
    const Localization& localization = context_.localization;
    // No AsyncView here: the body's states come from the controller and are drawn by render.
    auto* content = new QWidget;
    body_ = appColumn(content, 12);
    body_->setContentsMargins(0, 12, 0, 24);
    auto* header
        = new AppPageHeader({.title = localization.tr(LocalizationKeys::featureUxCompetitorDetails)}, localization);
    QScrollArea* scroll = scrolling(content);
    page_ = new AppPageScaffold({.body = scroll, .header = header, .scrollable = false});
    declareTrayPlace(*page_, {.scrollView = scroll});
    layout()->addWidget(page_);
}

// Defaulted here, where CompetitorWatchDetailController is a complete type, as the unique_ptr's
// deleter needs.
CompetitorWatchDetailScreen::~CompetitorWatchDetailScreen() = default;

void CompetitorWatchDetailScreen::render()
{
    clearCompetitorColumn(body_);
    const Localization& localization = context_.localization;
    // One widget per controller body state, followed by a stretch in every case.
    switch (controller_->body()) {
    case CompetitorWatchDetailController::Body::skeleton:
        body_->addWidget(new AppSkeleton(localization.tr(LocalizationKeys::featureUxPreviewPreparing), kSkeletonBars));
        break;
    // Same texts as the watchlist's empty state.
    case CompetitorWatchDetailController::Body::empty: {
        auto* empty = new AppEmptyState(AppIconRole::preview,
                                        localization.tr(LocalizationKeys::featureUxCompetitorWatchlistEmpty),
                                        localization.tr(LocalizationKeys::featureUxCompetitorManualNotice));
        empty->setObjectName(QStringLiteral("watch-detail-empty"));
        body_->addWidget(empty);
        break;
    }
    case CompetitorWatchDetailController::Body::error: {
        // Retry only asks the controller; the redraw follows through the watch hook.
        QPushButton* retry = appButton(localization.tr(LocalizationKeys::featureUxPreviewRetry),
                                       AppButtonVariant::primary, [this] { controller_->retry(); });
        retry->setObjectName(QStringLiteral("watch-detail-retry"));
        auto* failed
            = new AppEmptyState(AppIconRole::error, localization.tr(LocalizationKeys::featureUxCompetitorFailed),
                                localization.tr(LocalizationKeys::featureUxCompetitorPartialResults), retry);
        failed->setObjectName(QStringLiteral("watch-detail-error"));
        body_->addWidget(failed);
        break;
    }
    case CompetitorWatchDetailController::Body::content:
        // The content state with no item leaves just the stretch.
        if (const std::optional<CompetitorWatchItem> item = controller_->item()) {
            body_->addWidget(content(*item));
        }
        break;
    }
    body_->addStretch(1);
}

QWidget* CompetitorWatchDetailScreen::content(const CompetitorWatchItem& item)
{
    const Localization& localization = context_.localization;
    auto* box = new QWidget;
    QVBoxLayout* column = appColumn(box, 16);

    auto* summary = new QWidget;
    QVBoxLayout* summaryColumn = appColumn(summary, 10);
    auto* top = new QWidget;
    QHBoxLayout* topRow = appRow(top, 12);
    topRow->addWidget(new AppIconView(platformIcon(item.platform), 32), 0, Qt::AlignVCenter);
    auto* names = new QWidget;
    QVBoxLayout* nameColumn = appColumn(names, 2);
    QLabel* name = styledLabel(QString::fromStdString(item.displayName.value_or(item.externalAppId)),
                               AppTextRole{.style = &AppTypography::sectionTitle});
    name->setWordWrap(true);
    nameColumn->addWidget(name);
    nameColumn->addWidget(styledLabel(item.platform == CompetitorSourcePlatform::apple
                                          ? localization.tr(LocalizationKeys::competitorAnalysisAppStore)
                                          : localization.tr(LocalizationKeys::competitorAnalysisGooglePlay),
                                      competitorCaptionRole()));
    topRow->addWidget(names, 1);
    auto* refresh = new AppIconButton(AppIconRole::refresh, refreshTooltip(item, localization),
                                      [this] { spawn(this, controller_->refresh(), "CompetitorWatchDetail.refresh"); });
    refresh->setObjectName(QStringLiteral("refresh-watch-item"));
    // Enabled as the controller's canRefresh says at build time.
    refresh->setEnabled(controller_->canRefresh());
    topRow->addWidget(refresh);
    summaryColumn->addWidget(top);
    QLabel* notice
        = styledLabel(localization.tr(LocalizationKeys::featureUxCompetitorManualNotice), competitorCaptionRole());
    notice->setWordWrap(true);
    summaryColumn->addWidget(notice);
    column->addWidget(new AppSurface(summary));
    column->addWidget(trackedCountries(item));

    // Tracked codes that failedCountries reports as failed against the controller's snapshots; the
    // warning banner appears only when there is at least one.
    const std::vector<std::string> failed = failedCountries(controller_->snapshots(), item.countryCodes);
    if (!failed.empty()) {
        // Names are capped at kFailedNamesShown, e.g. twelve failed markets show five names and a
        // count of 7 more.
        const std::string locale = localization.locale().toStdString();
        auto* banner = new AppInlineBanner(
            localization.tr(LocalizationKeys::featureUxCompetitorPartialTitle),
            localization.tr(LocalizationKeys::featureUxCompetitorFailedCountries,
                            {{QStringLiteral("countries"),
                              fewNames(competitorCountryNames(failed, locale), localization, kFailedNamesShown)}}),
            AppStatusTone::warning);
        banner->setObjectName(QStringLiteral("failed-countries"));
        column->addWidget(banner);
    }

    column->addWidget(styledLabel(localization.tr(LocalizationKeys::featureUxCompetitorPriceChanges),
                                  AppTextRole{.style = &AppTypography::sectionTitle}));
    QLabel* preview
        = styledLabel(localization.tr(LocalizationKeys::featureUxCompetitorComparisonPreview), competitorCaptionRole());
    preview->setWordWrap(true);
    column->addWidget(preview);
    // Copied once; no changes show the info state, otherwise one card per change in the
    // controller's order.
    const std::vector<CompetitorSnapshotChange> changes = controller_->changes();
    if (changes.empty()) {
        auto* none
            = new AppEmptyState(AppIconRole::info, localization.tr(LocalizationKeys::featureUxCompetitorNoPriceChanges),
                                localization.tr(LocalizationKeys::featureUxCompetitorComparisonPreview));
        none->setObjectName(QStringLiteral("no-price-changes"));
        column->addWidget(none);
    }
    for (const CompetitorSnapshotChange& change : changes) {
        column->addWidget(new CompetitorChangeCard(change, localization));
    }
    return box;
}

QWidget* CompetitorWatchDetailScreen::trackedCountries(const CompetitorWatchItem& item)
{
    const Localization& localization = context_.localization;
    auto* box = new QWidget;
    QVBoxLayout* column = appColumn(box, 12);
    auto* head = new QWidget;
    QHBoxLayout* headRow = appRow(head, 12);
    auto* titles = new QWidget;
    QVBoxLayout* titleColumn = appColumn(titles, 2);
    QLabel* title = styledLabel(localization.tr(LocalizationKeys::featureUxCompetitorTrackedCountries),
                                AppTextRole{.style = &AppTypography::cardTitle});
    title->setWordWrap(true);
    titleColumn->addWidget(title);
    // The count is the number of tracked codes, shown even when it is zero.
    QLabel* count = styledLabel(localization.tr(LocalizationKeys::strategiesCountriesCount,
                                                {{QStringLiteral("count"), QString::number(item.countryCodes.size())}}),
                                competitorCaptionRole());
    count->setObjectName(QStringLiteral("tracked-countries-count"));
    titleColumn->addWidget(count);
    headRow->addWidget(titles, 1);
    QPushButton* edit
        = appButton(localization.tr(LocalizationKeys::featureUxCompetitorEditCountries), AppButtonVariant::outline,
                    [this] { spawn(this, editCountries(), "CompetitorWatchDetail.editCountries"); });
    edit->setObjectName(QStringLiteral("edit-countries"));
    headRow->addWidget(edit, 0, Qt::AlignTop);
    column->addWidget(head);
    // The name list is added only when there is at least one code.
    if (!item.countryCodes.empty()) {
        column->addWidget(
            new CountryNameList(competitorCountryNames(item.countryCodes, localization.locale().toStdString())));
    }
    auto* card = new AppSurface(box);
    card->setObjectName(QStringLiteral("tracked-countries-card"));
    return card;
}

QCoro::Task<> CompetitorWatchDetailScreen::editCountries()
{
    // No item means nothing to edit, and the sheet never opens.
    const std::optional<CompetitorWatchItem> item = controller_->item();
    if (!item) {
        co_return;
    }
    // Guards the code after the sheet, since the screen may be destroyed while it is open.
    const QPointer<CompetitorWatchDetailScreen> self(this);
    const Localization& localization = context_.localization;
    const QString current = joined(item->countryCodes);
    // The prefilled text is captured by value, as the builder runs when the sheet builds its body.
    const AppSheetBodyBuilder dialog = [current, &localization](AppDetailSheet& sheet) {
        auto* body = new QWidget;
        QVBoxLayout* column = appColumn(body, 12);
        auto* input = new QLineEdit(current);
        input->setObjectName(QStringLiteral("countries-input"));
        input->setPlaceholderText(localization.tr(LocalizationKeys::featureUxCompetitorCountriesHint));
        // Country codes are capitals as they are typed.
        QObject::connect(input, &QLineEdit::textEdited, input, [input](const QString& text) {
            // setText would move the cursor to the end; it is put back where the user was typing.
            const int cursor = input->cursorPosition();
            input->setText(text.toUpper());
            input->setCursorPosition(cursor);
        });
        column->addWidget(input);
        auto* buttons = new QWidget;
        QHBoxLayout* row = appRow(buttons, 8);
        row->addStretch(1);
        // Cancel dismisses with no result; save closes with the raw typed text as the result.
        row->addWidget(appButton(localization.tr(LocalizationKeys::cancel), AppButtonVariant::outline,
                                 [&sheet] { sheet.dismiss(); }));
        row->addWidget(appButton(localization.tr(LocalizationKeys::save), AppButtonVariant::primary,
                                 [&sheet, input] { sheet.close(input->text()); }));
        column->addWidget(buttons);
        column->addStretch(1);
        return body;
    };
    const QString title = localization.tr(LocalizationKeys::featureUxCompetitorEditCountries);
    // The result is empty when the sheet is dismissed.
    const std::optional<QVariant> typed = co_await showAppDetailSheet(this, title, QString(), dialog);
    // Checked before touching controller_, which went with the screen if it was destroyed
    // meanwhile.
    if (!self || !typed) {
        co_return;
    }
    // A failed save leaves the countries as they were; this page reports nothing.
    co_await controller_->saveCountries(typed->toString().toStdString());
}

}  // namespace ferrolin
