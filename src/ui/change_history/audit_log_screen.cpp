/*
 * The change history screen: a page whose header holds the export and refresh buttons, and whose
 * body holds the filter panel, the single-entry notice, a caption and a scroll area around the
 * card list, all inside an AsyncView that shows loading, failure or data. The controller is made
 * lazily by controller(), from start() on the first show, and is watched. Each change presents its
 * view state to the AsyncView, which calls render on data. render fills the header, dropdowns and
 * caption, then renderList rebuilds the scroll area's holder around the one long-lived
 * AuditLogList. A language change rebuilds the page and controller, carrying the filters across
 * through keptFilters_. Export, load more, refresh and the detail sheet run as spawned coroutines.
 */
#include "ui/change_history/audit_log_screen.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <memory>

#include "models/text_limits.h"
#include "services/support/task_helpers.h"
#include "state/app_scope.h"
#include "state/change_history/audit_log_screen_controller.h"
#include "state/state_cell.h"
#include "state/watch.h"
#include "ui/change_history/audit_log_list.h"
#include "ui/change_history/audit_log_widgets.h"
#include "ui/design_system/app_bottom_tray.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_scroll_area.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_text_limit.h"
#include "ui/design_system/async_view.h"
#include "ui/notification_service.h"
#include "ui/screen_action.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// The filter panel width at or above which the five filters share one row.
constexpr int kOneRowPanelWidth = 900;
constexpr int kFilterGap = 8;
// The filter panel's padding on each side. buildFilterPanel gives the surface this padding, and
// AuditFilterRow::resizeEvent adds it back twice to turn its own width into the panel's width.
constexpr int kFilterPanelPadding = 16;

QString countText(std::size_t count)
{
    return QString::number(count);
}

// The five filters: one row of equal widths on a wide panel; narrower, the search first and
// the four dropdowns two by two below it.
class AuditFilterRow : public QWidget {
public:
    // Expects exactly four dropdowns, since arrange indexes 0 to 3. It starts in the two-column
    // layout; the first resize decides whether one row fits.
    AuditFilterRow(std::vector<QWidget*> dropdowns, QWidget* search)
        : dropdowns_(std::move(dropdowns))
        , search_(search)
        , grid_(new QGridLayout(this))
    {
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setHorizontalSpacing(kFilterGap);
        grid_->setVerticalSpacing(kFilterGap);
        arrange(false);
    }

    [[nodiscard]] bool isOneRow() const { return oneRow_; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // For example, a row 870 wide gives 870 + 32 = 902 >= 900, so one row; a row 860 wide
        // gives 892, so the grid. The grid is rearranged only when the choice flips, not on every
        // resize.
        const bool oneRow = event->size().width() + 2 * kFilterPanelPadding >= kOneRowPanelWidth;
        if (oneRow != oneRow_) {
            arrange(oneRow);
        }
    }

private:
    void arrange(bool oneRow)
    {
        oneRow_ = oneRow;
        // Every widget is taken out before being placed again, so none sits in two cells.
        // removeWidget leaves the widgets alive and parented to this row.
        for (QWidget* widget : dropdowns_) {
            grid_->removeWidget(widget);
        }
        grid_->removeWidget(search_);
        // All five stretches are reset, because the one-row layout stretches columns 2 to 4, which
        // the two-column grid would otherwise keep.
        for (int column = 0; column < 5; ++column) {
            grid_->setColumnStretch(column, 0);
        }
        if (oneRow) {
            for (int column = 0; column < 4; ++column) {
                grid_->addWidget(dropdowns_[static_cast<std::size_t>(column)], 0, column);
            }
            grid_->addWidget(search_, 0, 4);
            for (int column = 0; column < 5; ++column) {
                grid_->setColumnStretch(column, 1);
            }
        } else {
            grid_->addWidget(search_, 0, 0, 1, 2);
            for (int index = 0; index < 4; ++index) {
                // Index 0 to 3 land in (1,0), (1,1), (2,0), (2,1): platform and account under the
                // search, app and period below them.
                grid_->addWidget(dropdowns_[static_cast<std::size_t>(index)], 1 + index / 2, index % 2);
            }
            grid_->setColumnStretch(0, 1);
            grid_->setColumnStretch(1, 1);
        }
    }

    // In the order the screen passes them, which is also their left-to-right order in the single
    // row.
    std::vector<QWidget*> dropdowns_;
    QWidget* search_;
    QGridLayout* grid_;
    bool oneRow_ = false;
};

// The export as one task for runScreenAction, keeping how it ended for the page.
QCoro::Task<> exportInto(AuditLogScreenController& controller, std::vector<AuditEntryViewModel> models,
                         std::string fileName, std::string title, std::shared_ptr<AuditExportOutcome> outcome)
{
    *outcome = co_await controller.exportEntries(std::move(models), std::move(fileName), std::move(title));
}

}  // namespace

AuditLogScreen::AuditLogScreen(const ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    setObjectName(QStringLiteral("audit-log-screen"));
    // The column becomes this widget's layout; buildPage adds the page to layout(), so it must
    // exist first.
    static_cast<void>(appColumn(this));
    buildPage();
}

void AuditLogScreen::buildPage()
{
    // A language switch makes everything again, the controller too: its rows hold texts, dates and
    // numbers of the language they were made in.
    if (page_ != nullptr) {
        // Hidden at once but deleted later, so a handler still running from one of its widgets
        // does not run on a freed object.
        page_->hide();
        page_->deleteLater();
    }
    // The cards live outside the page's ownership between renders (renderList detaches them), so
    // they are disposed of on their own.
    if (cards_ != nullptr) {
        cards_->hide();
        cards_->deleteLater();
    }
    // What the user filtered and typed stays; the field's text counts, as the last keys may not
    // have reached the filters yet.
    if (controller_ != nullptr) {
        keptFilters_ = controller_->filters();
        // keptFilters_ is consumed when the next controller is made (see controller()) and by
        // buildFilterPanel for the field's text.
        keptFilters_->searchText = search_->text().toStdString();
    }
    // The next controller() call makes a fresh controller with the current language's translator
    // and locale.
    delete controller_;
    controller_ = nullptr;
    const Localization& localization = context_.localization;

    export_ = appButton(localization.tr(LocalizationKeys::featureUxAuditCsv), AppButtonVariant::primary, [this] {
        // Exports what the current view shows, under the view's file name; while no data has
        // loaded, the click does nothing.
        const AuditLogScreenView* shown = controller().view().dataOrNull();
        if (shown != nullptr) {
            spawn(this, exportEntries(shown->shown, shown->exportFileName), "AuditLogScreen.export");
        }
    });
    export_->setIcon(AppIcon::icon(AppIconRole::download));
    export_->setObjectName(QStringLiteral("audit-export"));
    auto* refresh = new AppIconButton(AppIconRole::refresh, localization.tr(LocalizationKeys::refreshFromStore),
                                      [this] { spawn(this, controller().load(), "AuditLogScreen.refresh"); });
    refresh->setObjectName(QStringLiteral("audit-refresh"));
    // No count and nothing to export until the history is read: a read that fails has neither.
    export_->setEnabled(false);
    header_ = new AppPageHeader({.title = localization.tr(LocalizationKeys::featureUxAuditChangeHistory),
                                 .description = QString(),
                                 .trailing = export_,
                                 .actions = {refresh},
                                 .compactInlineActions = true,
                                 .showBackButton = false},
                                localization);

    auto* content = new QWidget;
    auto* column = appColumn(content, 12);
    filterPanel_ = buildFilterPanel();
    column->addWidget(filterPanel_);
    singledOut_ = buildSingledOutNotice();
    column->addWidget(singledOut_);
    shownCaption_ = styledLabel(QString(), AppTextRole{.style = &AppTypography::caption});
    shownCaption_->setObjectName(QStringLiteral("audit-shown-caption"));
    column->addWidget(shownCaption_);
    // The scroll area is the one that scrolls: widgetResizable keeps the holder as wide as the
    // viewport, and the stretch of 1 gives it the rest of the column's height.
    list_ = new AppScrollArea;
    list_->setObjectName(QStringLiteral("audit-list"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(list_, 1);
    // Out of sight until the first render places it in the list.
    cards_ = new AuditLogList(localization, this);
    cards_->hide();
    connect(cards_, &AuditLogList::entryOpened, this,
            [this](int row) { spawn(this, showDetail(cards_->entry(row)), "AuditLogScreen.detail"); });

    view_ = new AsyncView(content, localization,
                          {.failureKey = LocalizationKeys::featureUxAuditLoadFailed, .skeletonLines = 5});
    view_->setRetry([this] {
        // start() is false when the controller cannot be made; the failure is then shown again and
        // no load is tried.
        if (start()) {
            spawn(this, controller().load(), "AuditLogScreen.retry");
        }
    });

    // The scaffold does not scroll, because list_ does; the tray place is tied to that scroll
    // view.
    page_ = new AppPageScaffold({.body = view_, .header = header_, .scrollable = false, .narrow = false});
    declareTrayPlace(*page_, {.scrollView = list_});
    layout()->addWidget(page_);
}

void AuditLogScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && page_ != nullptr) {
        buildPage();
        // A hidden tab is only rebuilt, so it still waits for its first show to read the history.
        if (isVisible()) {
            static_cast<void>(start());
        }
    }
}

AuditLogScreenController& AuditLogScreen::controller()
{
    if (controller_ == nullptr) {
        // Made when the tab first shows, so that the shell's other tabs start without reading
        // the change history and the catalogue.
        controller_ = new AuditLogScreenController(context_.scope, context_.localization.messageTranslator(),
                                                   context_.localization.locale().toStdString(), this);
        const auto update = [this] {
            const AsyncValue<AuditLogScreenView>& state = controller_->view();
            // Loading or failed: no saved-change count and no export. With data, render sets both
            // from the view.
            if (state.valueOrNull() == nullptr) {
                header_->setDescription(QString());
                export_->setEnabled(false);
            }
            view_->present(state, [this](const AuditLogScreenView& shown) { render(shown); });
        };
        // Filters are restored before the watch starts and before the first update, so the first
        // render already shows them.
        if (keptFilters_) {
            controller_->restoreFilters(*keptFilters_);
            keptFilters_.reset();
        }
        watch(*controller_, this, update);
        // Presents the controller's current state at once, not only after its next change.
        update();
    }
    return *controller_;
}

void AuditLogScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The result only matters to callers that go on to load; a failure is already on screen.
    static_cast<void>(start());
}

bool AuditLogScreen::start()
{
    if (controller_ != nullptr) {
        return true;
    }
    // A scope that cannot give the change history (no database) shows as a failed load rather
    // than escaping from the show event.
    try {
        static_cast<void>(controller());
    } catch (...) {
        // The no-op renderer is never needed, since an error state has no data to render.
        view_->present(AsyncValue<AuditLogScreenView>::error(std::current_exception()),
                       [](const AuditLogScreenView&) {});
        return false;
    }
    return true;
}

AuditLogScreen::~AuditLogScreen() = default;

QWidget* AuditLogScreen::buildFilterPanel()
{
    const Localization& localization = context_.localization;
    platform_ = new FilterDropdown(localization.tr(LocalizationKeys::featureUxAuditAllPlatforms), true,
                                   [this](const std::string& value) { controller().setPlatformFilter(value); });
    platform_->setObjectName(QStringLiteral("audit-filter-platform"));
    account_ = new FilterDropdown(localization.tr(LocalizationKeys::featureUxAuditAllAccounts), true,
                                  [this](const std::string& value) { controller().setAccountFilter(value); });
    account_->setObjectName(QStringLiteral("audit-filter-account"));
    app_ = new FilterDropdown(localization.tr(LocalizationKeys::featureUxAuditAllApps), true,
                              [this](const std::string& value) { controller().setAppFilter(value); });
    app_->setObjectName(QStringLiteral("audit-filter-app"));
    period_ = new FilterDropdown(
        localization.tr(LocalizationKeys::featureUxAuditAllTime), false,
        [this](const std::string& value) { controller().setDateRange(auditDateRangeFromName(value)); });
    period_->setObjectName(QStringLiteral("audit-filter-period"));

    search_ = new QLineEdit;
    limitTextLength(*search_, kMaxSearchLength, localization.tr(LocalizationKeys::commonTextShortened));
    search_->setObjectName(QStringLiteral("audit-search"));
    search_->setPlaceholderText(localization.tr(LocalizationKeys::featureUxAuditSearch));
    search_->setAccessibleName(localization.tr(LocalizationKeys::featureUxAuditSearch));
    search_->addAction(AppIcon::icon(AppIconRole::search), QLineEdit::LeadingPosition);
    if (keptFilters_) {
        // The text is set before textChanged is connected, so restoring it neither calls the
        // controller nor creates it.
        search_->setText(QString::fromStdString(keptFilters_->searchText));
    }
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { controller().searchChanged(text.toStdString()); });

    // The vector's order sets the filters' positions in both layouts.
    auto* row = new AuditFilterRow({platform_, account_, app_, period_}, search_);
    auto* panel = new AppSurface(
        row,
        {.variant = AppSurfaceVariant::flat,
         .padding = QMargins(kFilterPanelPadding, kFilterPanelPadding, kFilterPanelPadding, kFilterPanelPadding)});
    panel->setObjectName(QStringLiteral("audit-filter-panel"));
    return panel;
}

QWidget* AuditLogScreen::buildSingledOutNotice()
{
    const Localization& localization = context_.localization;
    QPushButton* showAll = appButton(localization.tr(LocalizationKeys::featureUxAuditSingleEntryShowAll),
                                     AppButtonVariant::outline, [this] { controller().showAllEntries(); });
    showAll->setObjectName(QStringLiteral("audit-show-all"));
    auto* notice = new AppInlineBanner(localization.tr(LocalizationKeys::featureUxAuditSingleEntryTitle),
                                       localization.tr(LocalizationKeys::featureUxAuditSingleEntryMessage),
                                       AppStatusTone::info, showAll);
    notice->setObjectName(QStringLiteral("audit-singled-out"));
    // Shown by renderList only while the view has a single entry singled out.
    notice->hide();
    return notice;
}

bool AuditLogScreen::filtersInOneRow() const
{
    // filterPanel_ is the AppSurface from buildFilterPanel, and its child is the AuditFilterRow;
    // the cast returns false rather than failing on anything else.
    const auto* row = dynamic_cast<const AuditFilterRow*>(static_cast<AppSurface*>(filterPanel_)->child());
    return row != nullptr && row->isOneRow();
}

void AuditLogScreen::render(const AuditLogScreenView& view)
{
    const Localization& localization = context_.localization;
    const AuditFilters& filters = controller().filters();
    // A count the database could not give is left out rather than guessed from the loaded pages.
    header_->setDescription(view.savedChangeCount
                                ? localization.tr(LocalizationKeys::featureUxAuditSavedPriceChanges,
                                                  {{QStringLiteral("count"), countText(*view.savedChangeCount)}})
                                : QString());
    // Export is offered only when some entry is shown, whatever was loaded.
    export_->setEnabled(!view.shown.empty());
    // Each dropdown gets the view's options and the controller's current choice, so the selection
    // survives new options.
    platform_->setEntries(view.platformOptions, filters.platform);
    account_->setEntries(view.accountOptions, filters.account);
    app_->setEntries(view.appOptions, filters.app);
    // The four periods are built again on every render, from fixed ranges, with name(range) as the
    // value the period dropdown decodes.
    std::vector<AuditFilterOption> periods;
    for (const auto& [range, key] :
         {std::pair{AuditDateRange::allTime, LocalizationKeys::featureUxAuditAllTime},
          std::pair{AuditDateRange::lastMonth, LocalizationKeys::featureUxAuditLastMonth},
          std::pair{AuditDateRange::last3Months, LocalizationKeys::featureUxAuditLast3Months},
          std::pair{AuditDateRange::last6Months, LocalizationKeys::featureUxAuditLast6Months}}) {
        periods.push_back({.value = std::string(name(range)), .label = localization.tr(key).toStdString()});
    }
    period_->setEntries(periods, std::string(name(filters.range)));
    shownCaption_->setText(localization.tr(LocalizationKeys::featureUxAuditChangesShown,
                                           {{QStringLiteral("count"), countText(view.shownChangeCount)}}));
    renderList(view);
}

QPushButton* AuditLogScreen::buildLoadMore(const AuditLogScreenView& view, bool withIcon)
{
    QPushButton* button = appButton(context_.localization.tr(LocalizationKeys::featureUxAuditLoadMore),
                                    AppButtonVariant::outline, [this] { startLoadMore(); });
    button->setObjectName(QStringLiteral("audit-load-more"));
    if (withIcon) {
        button->setIcon(AppIcon::icon(view.isLoadingMore ? AppIconRole::running : AppIconRole::chevronDown));
    }
    button->setEnabled(!view.isLoadingMore);
    return button;
}

void AuditLogScreen::renderList(const AuditLogScreenView& view)
{
    // Read before the holder is replaced, so the user's place in the list survives a render.
    const int scrolled = list_->widget() != nullptr ? list_->verticalScrollBar()->value() : 0;
    // The cards stay: only the holder around them, with its load-more button, is made again.
    cards_->setParent(nullptr);
    // Also fixes the list's height to its rows, so the holder's column sizes around it.
    cards_->present(view.shown, controller().density());
    auto* holder = new QWidget;
    // The previous button belonged to the old holder; it is set again only if this render adds
    // one.
    loadMore_ = nullptr;
    if (!view.shown.empty()) {
        // The column's spacing equals the card gap, so the load-more button sits one gap below the
        // last card.
        auto* column = appColumn(holder, cards_->cardDelegate().gap());
        column->addWidget(cards_);
        if (view.hasMore) {
            loadMore_ = buildLoadMore(view, true);
            column->addWidget(loadMore_, 0, Qt::AlignHCenter);
        }
        column->addStretch(1);
    } else {
        auto* empty = appColumn(holder, 12);
        empty->addWidget(cards_);
        empty->addStretch(1);
        const Localization& localization = context_.localization;
        // Three empty cases: nothing loaded and nothing more means no entries at all; loaded
        // entries that none pass means the filters hide them; nothing loaded but more to load
        // shows only the load-more button.
        if (view.listed.empty() && !view.hasMore) {
            // Nothing recorded yet: there is nothing the filters could hide.
            auto* none = new AppEmptyState(AppIconRole::changes, localization.tr(LocalizationKeys::auditLogEmpty),
                                           localization.tr(LocalizationKeys::featureUxAuditEmptyNoEntriesDescription));
            none->setObjectName(QStringLiteral("audit-no-entries"));
            empty->addWidget(none);
        } else if (!view.listed.empty()) {
            QPushButton* clear = appButton(localization.tr(LocalizationKeys::featureUxAuditEmptyClearFilters),
                                           AppButtonVariant::outline, [this] {
                                               // After the click: the list it sits in is made again.
                                               QMetaObject::invokeMethod(
                                                   this,
                                                   [this] {
                                                       // The field first: its change would otherwise
                                                       // apply its old text after the pause.
                                                       search_->clear();
                                                       // No single entry stays selected either, so the
                                                       // reset shows the whole history.
                                                       context_.scope.selectedAuditIdProvider().set(std::nullopt);
                                                       // Default filters: all platforms, accounts and apps,
                                                       // all time, no search.
                                                       controller().restoreFilters(AuditFilters{});
                                                   },
                                                   Qt::QueuedConnection);
                                           });
            clear->setObjectName(QStringLiteral("audit-clear-filters"));
            auto* none
                = new AppEmptyState(AppIconRole::search,
                                    localization.tr(LocalizationKeys::featureUxAuditNoFilterMatches), QString(), clear);
            none->setObjectName(QStringLiteral("audit-no-matches"));
            empty->addWidget(none);
        }
        if (view.hasMore) {
            // In the empty state the button has no icon, unlike the one under the cards.
            loadMore_ = buildLoadMore(view, false);
            empty->addWidget(loadMore_, 0, Qt::AlignHCenter);
        }
        empty->addStretch(1);
    }
    // Filters over a history without entries would have nothing to choose from.
    const bool anyEntry = !view.listed.empty() || view.hasMore;
    filterPanel_->setVisible(anyEntry);
    singledOut_->setVisible(view.singledOut);
    shownCaption_->setVisible(anyEntry);
    cards_->setVisible(!view.shown.empty());
    // The old holder is deleted here; cards_ was detached before, so only the holder and its
    // buttons go.
    list_->setWidget(holder);
    // Restored after the new holder is set; a shorter list clamps the value to the new range.
    list_->verticalScrollBar()->setValue(scrolled);
}

void AuditLogScreen::startLoadMore()
{
    // Runs detached from the click; failures surface through runScreenAction's toast.
    spawn(this, loadMoreAction(), "AuditLogScreen.loadMore");
}

QCoro::Task<> AuditLogScreen::loadMoreAction()
{
    // A failed page leaves the loaded ones and the button in place; the toast says why. The
    // options are named before the wait: GCC 12 destroys a braced temporary in a co_await twice.
    ScreenActionOptions options{.failureKey = LocalizationKeys::featureUxAuditLoadFailed,
                                .localization = &context_.localization,
                                .notifications = &context_.notifications};
    // On failure, runScreenAction shows featureUxAuditLoadFailed; the view keeps the pages loaded
    // so far.
    co_await runScreenAction(this, controller().loadMore(), std::move(options));
}

QCoro::Task<> AuditLogScreen::showDetail(AuditEntryViewModel model)
{
    const Localization& localization = context_.localization;
    QPushButton* download = appButton(
        localization.tr(LocalizationKeys::featureUxAuditDownload), AppButtonVariant::outline, [this, model] {
            spawn(this, exportEntries({model}, entryExportFileName(model)), "AuditLogScreen.exportEntry");
        });
    download->setIcon(AppIcon::icon(AppIconRole::download));
    download->setObjectName(QStringLiteral("audit-detail-download"));
    const std::vector<QWidget*> actions{download};
    // The rollback tells the page, which outlives the sheet.
    const QPointer<AuditLogScreen> page(this);
    std::unique_ptr<AuditRollbackModel> rollback
        = controller().rollbackFor(model, [page](const AuditRollbackMessage& message) {
              if (page) {
                  page->tellRollback(message);
              }
          });
    const AppSheetBodyBuilder body = [model, texts = &context_.localization, notices = &context_.notifications,
                                      rollback = rollback.release()](AppDetailSheet& sheet) -> QWidget* {
        auto* shown = new AuditDetailBody(model, *texts, rollback, notices);
        QObject::connect(shown, &AuditDetailBody::rolledBack, &sheet, [&sheet] {
            // A sheet already closing is not asked to close again.
            if (!sheet.isClosing()) {
                sheet.close(QVariant());
            }
        });
        return shown;
    };
    // The sheet's title is the entry's summary, with the meta line beneath it.
    co_await showAppDetailSheet(this, QString::fromStdString(model.summary), auditMetaLine(model), body, actions);
}

void AuditLogScreen::tellRollback(const AuditRollbackMessage& message)
{
    const Localization& localization = context_.localization;
    QString text = localization.trText(message.message);
    // Details, when there are any, follow on their own line as joined words.
    if (!message.details.empty()) {
        text += QLatin1Char('\n')
            + QString::fromStdString(joinedWords(message.details, localization.messageTranslator()));
    }
    const NotificationService& notifications = context_.notifications;
    switch (message.tone) {
    case WriteOutcomeTone::success:
        notifications.showSuccess(this, text);
        return;
    case WriteOutcomeTone::warning:
        notifications.showWarning(this, text);
        return;
    case WriteOutcomeTone::error:
        notifications.showError(this, text);
        return;
    case WriteOutcomeTone::info:
        // Info breaks out of the switch to the call below.
        break;
    }
    notifications.showInfo(this, text);
}

QCoro::Task<> AuditLogScreen::exportEntries(std::vector<AuditEntryViewModel> models, std::string fileName)
{
    // Guards the page across the await: it can be deleted while the export runs.
    const QPointer<AuditLogScreen> self(this);
    const Localization& localization = context_.localization;
    const NotificationService& notifications = context_.notifications;
    // Shared with exportInto, which fills it when the export finishes; read only after a
    // successful action.
    auto outcome = std::make_shared<AuditExportOutcome>();
    ScreenActionOptions options{.failureKey = LocalizationKeys::featureUxAuditDownloadFailed,
                                .localization = &localization,
                                .notifications = &notifications};
    QCoro::Task<> task
        = exportInto(controller(), std::move(models), std::move(fileName),
                     localization.tr(LocalizationKeys::featureUxAuditDownloadChanges).toStdString(), outcome);
    const ScreenActionOutcome result = co_await runScreenAction(this, std::move(task), std::move(options));
    // A failure was already reported through the failure key, and a deleted page has nowhere to
    // show a toast.
    if (!self || !result.succeeded()) {
        co_return;
    }
    switch (outcome->kind) {
    case AuditExportOutcome::Kind::nothingToExport:
        notifications.showInfo(this, localization.tr(LocalizationKeys::featureUxAuditNoChangesToDownload));
        break;
    case AuditExportOutcome::Kind::cancelled:
        // The user cancelled the save, so there is nothing to report.
        break;
    case AuditExportOutcome::Kind::saved:
        notifications.showSuccess(
            this,
            outcome->path.empty() ? localization.tr(LocalizationKeys::featureUxAuditDownloaded)
                                  : localization.tr(LocalizationKeys::featureUxAuditDownloadedTo,
                                                    {{QStringLiteral("path"), QString::fromStdString(outcome->path)}}));
        break;
    }
}

}  // namespace ferrolin
