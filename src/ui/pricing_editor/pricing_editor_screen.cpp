/*
 * Drives the pricing editor page. A stack holds a loading page, an error page and, from the first
 * time the controller reaches the editor state, an editor page built on demand. The
 * PricingEditorController owns the state and reaches the screen through the private EditorUi base.
 * Changes of the controller re-render the whole page, while changes of the shared options and
 * custom strategies re-render only the rules. render picks the page from the controller's view,
 * then refreshes the steps, rules, mode, territory list, drafts, store writes and buttons. While
 * the controller forbids leaving, goBack, the back keys and the mouse back button are refused.
 */
#include "ui/pricing_editor/pricing_editor_screen.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <algorithm>

#include "logic/change_history/write_outcome.h"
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
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/design_system/async_list_model.h"
#include "ui/design_system/navigator.h"
#include "ui/notification_service.h"
#include "ui/pricing_editor/draft_banner.h"
#include "ui/pricing_editor/pricing_editor_shortcut_scope.h"
#include "ui/screen_action.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// Duration in milliseconds of the scroll that brings the territory list into view.
constexpr int kRevealMs = 400;
// Number of skeleton lines on the loading page.
constexpr int kLoadingSkeletonLines = 7;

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
        show(context_.localization.trText(message), tone);
    }

    // The outcome's sentence, and the details on a line of their own.
    void showEditorOutcome(const UserText& message, const std::vector<UserText>& details,
                           EditorMessageTone tone) override
    {
        // For example, a message with two details becomes the message, a newline, then both
        // details joined by joinedWords; with no details it is the message alone.
        QString text = context_.localization.trText(message);
        if (!details.empty()) {
            text += QLatin1Char('\n')
                + QString::fromStdString(joinedWords(details, context_.localization.messageTranslator()));
        }
        show(text, tone);
    }

private:
    void show(const QString& text, EditorMessageTone tone)
    {
        // Each tone maps to the notification of the same name, shown on the page given at
        // construction; a value outside the four cases shows nothing.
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

    const ScreenContext& context_;
    QWidget* page_;
};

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
    // The loading and error pages are built before the controller exists; the editor page waits
    // for a render in the editor state.
    loadingPage_ = buildLoadingPage();
    errorPage_ = buildErrorPage();
    stack_->addWidget(loadingPage_);
    stack_->addWidget(errorPage_);
    EditorUi& ui = *this;
    // The sink holds a reference to this screen's own context_ member, so it must not be used once
    // the screen is gone.
    sink_ = new PageMessageSink(context_, this);
    // The controller is given the screen as its EditorUi, the private base, so the controller's
    // sheet and dialog requests land in this class's overrides.
    controller_ = std::make_unique<PricingEditorController>(context_.scope, ui, entityId.toStdString(),
                                                            connectionId.toStdString());
    // Every change of the controller re-renders the whole page.
    watch(*controller_, this, [this] { render(); });
    // The rules read the shared options and custom strategies, which the page's view leaves out.
    watch(context_.scope.pricingOptionsProvider(), this, [this] { renderRules(); });
    watch(context_.scope.customStrategiesProvider(), this, [this] { renderRules(); });
    // Rendered at once, so the stack shows the controller's current page without waiting for a
    // change.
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
    // Anything other than the error page or the built editor page counts as loading, including the
    // time before the editor page exists.
    return editorPage_ != nullptr && stack_->currentWidget() == editorPage_ ? Shown::editor : Shown::loading;
}

QScrollArea* PricingEditorScreen::scrollArea() const
{
    // Null before the editor page is built and again after a language change clears the pointers.
    return scaffold_ != nullptr ? scaffold_->scrollArea() : nullptr;
}

QWidget* PricingEditorScreen::framedPage(QWidget* content) const
{
    // Before the product is read its kind is not known yet.
    auto* header = new AppPageHeader({.title = context_.localization.tr(LocalizationKeys::productPricingTitlesProduct)},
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
    // A badge with no text, carrying only the running icon.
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
    // Left empty here; render fills it each time the error page is chosen.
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

void PricingEditorScreen::render()
{
    const PricingEditorView& view = controller_->view();
    // Only the editor case goes on. The loading and error cases switch the stack and leave the
    // editor's widgets untouched.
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
    // Built once, on the first render in the editor state; changeEvent clears editorPage_ to force
    // a rebuild.
    if (editorPage_ == nullptr) {
        editorPage_ = buildEditorPage();
        stack_->addWidget(editorPage_);
    }
    stack_->setCurrentWidget(editorPage_);

    steps_->setStep(controller_->workingState().stepIndex);
    renderRules();
    renderMode();
    const PricingEditorTerritoryList& list = view.territoryList;
    // The text and style are set only when there is a message; without one the label is simply
    // hidden below.
    if (list.message) {
        listMessage_->setText(context_.localization.trText(*list.message));
        listMessage_->setAlignment(list.messageIsError ? Qt::AlignLeft : Qt::AlignHCenter);
        applyTextRole(*listMessage_,
                      AppTextRole{&AppTypography::body,
                                  list.messageIsError ? tokenColor(&AppColorTokens::destructive)
                                                      : tokenColor(&AppColorTokens::mutedForeground)});
    }
    // In intro mode both the message and the standard list are hidden. Otherwise exactly one
    // shows, and a message takes the list's place.
    const bool intro = controller_->introOffers().isIntroMode();
    listMessage_->setVisible(!intro && list.message.has_value());
    list_->setVisible(!intro && !list.message.has_value());
    model_->setState(AsyncValue<std::vector<StandardTerritoryRow>>::data(list.rows));
    // The list is as tall as all its rows so that the page scrolls rather than the list; for
    // example, 12 rows are 12 × kRowHeight high.
    list_->setFixedHeight(static_cast<int>(list.rows.size()) * TerritoryRowDelegate::kRowHeight);
    list_->viewport()->update();

    review_->setEnabled(!view.isBusy);
    renderDrafts();
    renderStoreWrites();
    correct_->setEnabled(!view.isBusy);
    // The back button is hidden while the controller's view is blocking.
    if (AppIconButton* back = header_->backButton(); back != nullptr) {
        back->setVisible(!view.isBlocking);
    }
}

DraftBanner* PricingEditorScreen::draftBanner() const
{
    return draftBanner_;
}

void PricingEditorScreen::renderDrafts()
{
    const std::optional<PricingDraft>& draft = controller_->offeredDraft();
    if (!draft) {
        // Deleting a null pointer does nothing. The QPointer becomes null when its banner is
        // deleted, so the next offered draft builds a new banner.
        delete draftBanner_;
        draftSlot_->hide();
    } else if (draftBanner_ == nullptr) {
        // Custom strategies that have not loaded yet are passed as an empty list.
        const std::vector<CustomStrategy>* custom = context_.scope.customStrategiesProvider().state().valueOrNull();
        draftBanner_ = new DraftBanner(
            *draft, custom != nullptr ? *custom : std::vector<CustomStrategy>{}, context_.localization,
            [this] { controller_->continueDraft(); }, [this] { spawn(this, discardDraft(), "Draft discard"); });
        draftSlot_->layout()->addWidget(draftBanner_);
        draftSlot_->show();
    }
    if (draftBanner_ != nullptr) {
        draftBanner_->setBusy(controller_->draftBusy());
    }
    const EditorUndoAvailability available = controller_->undoAvailability();
    // An action that is not available is passed as an empty std::function.
    shortcuts_->setActions(available.canUndo ? std::function<void()>([this] { controller_->undo(); }) : nullptr,
                           available.canRedo ? std::function<void()>([this] { controller_->redo(); }) : nullptr);
}

QCoro::Task<> PricingEditorScreen::discardDraft()
{
    // A failed delete leaves the banner; the toast says why.
    ScreenActionOptions options{.failureKey = LocalizationKeys::featureUxPricingDiscardDraftFailed,
                                .localization = &context_.localization,
                                .notifications = &context_.notifications};
    // A failure is reported as a toast with the discard-failed key, and the banner stays.
    co_await runScreenAction(this, controller_->discardDraft(), std::move(options));
}

void PricingEditorScreen::goBack()
{
    // Leaving is refused outright while the controller forbids it. Otherwise the navigator must
    // agree that this page may close before it pops.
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
    // Only Escape, the Back key and Alt+Left are refused; every other key, and every key while
    // leaving is allowed, goes to the normal handling.
    return event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back
        || (event->key() == Qt::Key_Left && event->modifiers().testFlag(Qt::AltModifier));
}

// Every text is set when a page of the stack is built: a language switch builds them again from
// what the controller holds, and the search keeps what was typed.
void PricingEditorScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Ignored for any other event, and while the loading page is not built.
    if (event->type() != QEvent::LanguageChange || loadingPage_ == nullptr) {
        return;
    }
    // The typed search is saved before its field is deleted, then restored after the rebuild.
    const QString search = search_ != nullptr ? search_->text() : QString();
    // The list lets go of its model before the model is made again.
    if (list_ != nullptr) {
        list_->setModel(nullptr);
    }
    // Later, not now: the event goes on to the old pages' children once this returns.
    for (QWidget* page : {loadingPage_, errorPage_, editorPage_}) {
        if (page != nullptr) {
            // Removed from the stack first, so the stack never shows a page that is waiting for
            // deletion.
            stack_->removeWidget(page);
            page->hide();
            page->deleteLater();
        }
    }
    // Every pointer into the old pages is cleared so that render builds the editor page again.
    editorPage_ = nullptr;
    scaffold_ = nullptr;
    header_ = nullptr;
    steps_ = nullptr;
    productCard_ = nullptr;
    search_ = nullptr;
    list_ = nullptr;
    listMessage_ = nullptr;
    review_ = nullptr;
    correct_ = nullptr;
    basePrice_ = nullptr;
    rulesCard_ = nullptr;
    history_ = nullptr;
    listHeader_ = nullptr;
    modeCard_ = nullptr;
    introSummary_ = nullptr;
    introBase_ = nullptr;
    introSettings_ = nullptr;
    introList_ = nullptr;
    upcoming_ = nullptr;
    draftSlot_ = nullptr;
    // Cleared by hand: the banner is only scheduled for deletion, so the QPointer would still
    // point at it.
    draftBanner_.clear();
    shortcuts_ = nullptr;
    loadingPage_ = buildLoadingPage();
    errorPage_ = buildErrorPage();
    stack_->addWidget(loadingPage_);
    stack_->addWidget(errorPage_);
    // render rebuilds the editor page only if the controller is in the editor state; otherwise
    // search_ stays null and the search is dropped.
    render();
    if (search_ != nullptr && !search.isEmpty()) {
        search_->setText(search);
    }
}

void PricingEditorScreen::keyPressEvent(QKeyEvent* event)
{
    if (refusesBack(event)) {
        // Accepted so that the refused key does not reach the parent widgets.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PricingEditorScreen::mousePressEvent(QMouseEvent* event)
{
    // The mouse back button is refused under the same rule as the back keys.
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
    // The explanation opens whatever the state of the entity; the price cell needs a loaded
    // entity.
    if (part == TerritoryRowPart::explanation) {
        controller_->showExplanation(code);
        return;
    }
    if (part != TerritoryRowPart::priceCell || !view.entity) {
        return;
    }
    // Google products edit a price in a dialog, and the others pick a price point from a sheet.
    if (view.entity->platform == StorePlatform::google) {
        spawn(this, controller_->editGooglePrice(code), "Google price dialog");
    } else {
        spawn(this, controller_->openPriceSheet(code), "Price point sheet");
    }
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
    // The search field's top, in the scrolled content's coordinates, marks the start of the
    // territory list.
    const int target = search_->mapTo(area->widget(), QPoint(0, 0)).y();
    // Only a list that starts below the visible part is brought into view.
    if (viewportEnd >= target) {
        return;
    }
    // A running reveal is stopped and freed so that two animations never drive the scroll bar.
    if (reveal_ != nullptr) {
        reveal_->stop();
        reveal_->deleteLater();
    }
    reveal_ = new QPropertyAnimation(bar, "value", this);
    reveal_->setDuration(kRevealMs);
    reveal_->setEasingCurve(QEasingCurve::InOutCubic);
    reveal_->setStartValue(start);
    // Clamped to the bar's range, so a field near the end scrolls only as far as the bar can go.
    reveal_->setEndValue(std::clamp(target, bar->minimum(), bar->maximum()));
    reveal_->start();
}

void PricingEditorScreen::showMessage(const UserText& message)
{
    // Controller messages are shown as info toasts on this page.
    context_.notifications.showInfo(this, context_.localization.trText(message));
}

}  // namespace ferrolin
