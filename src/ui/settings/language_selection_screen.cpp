/*
 * Shows the interface languages as a search field above a scrolling list of tiles, one tile for
 * each option the search finds, with the language in use badged. buildPage builds the whole page
 * and keeps the typed search across rebuilds. showTiles refills only the tile layout, on each
 * change of the search text. A tapped tile stores the chosen locale in the preferences through
 * runScreenAction. confirmLanguageChange then waits for the localization to switch before it shows
 * the success notice. The event filter takes Escape while the search holds text and clears the
 * search instead.
 */
#include "ui/settings/language_selection_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "logic/settings/language_options.h"
#include "models/text_limits.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_scroll_area.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_text_limit.h"
#include "ui/design_system/app_typography.h"
#include "ui/notification_service.h"
#include "ui/screen_action.h"
#include "utils/localization.h"

namespace ferrolin {

LanguageSelectionScreen::LanguageSelectionScreen(const ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    setObjectName(QStringLiteral("language-selection-page"));
    // Runs before buildPage, which adds the scaffold through layout() and so needs the screen to
    // already have a layout.
    static_cast<void>(appColumn(this));
    buildPage();
}

void LanguageSelectionScreen::buildPage()
{
    const Localization& l = context_.localization;
    // Read before the old page goes, so a rebuild after a language change keeps what the user
    // typed. The first build starts with an empty query.
    const QString query = search_ != nullptr ? search_->text() : QString();
    if (page_ != nullptr) {
        // The old page is hidden at once but deleted only when the event loop next turns. It is
        // therefore never drawn beside the new one, and any handler still running on it can return
        // first.
        page_->hide();
        page_->deleteLater();
    }
    auto* body = new QWidget;
    auto* column = appColumn(body);
    search_ = new QLineEdit;
    // Caps the search at kMaxSearchLength. The notice shown when text is cut comes from the
    // current localization.
    limitTextLength(*search_, kMaxSearchLength, l.tr(LocalizationKeys::commonTextShortened));
    search_->setObjectName(QStringLiteral("language-search"));
    search_->setPlaceholderText(l.tr(LocalizationKeys::selectLanguage));
    search_->addAction(AppIcon::icon(AppIconRole::search), QLineEdit::LeadingPosition);
    // Runs before textChanged is connected, so restoring the query does not refill the tiles.
    // showTiles runs once at the end of the build instead.
    search_->setText(query);
    connect(search_, &QLineEdit::textChanged, this, [this] { showTiles(); });
    // Lets eventFilter see Escape on the search field before the field or a page shortcut handles
    // it.
    search_->installEventFilter(this);
    column->addWidget(search_);
    column->addSpacing(16);
    auto* list = new AppScrollArea;
    list->setObjectName(QStringLiteral("language-list"));
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    list->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    tiles_ = new QVBoxLayout(content);
    tiles_->setContentsMargins(0, 0, 0, 0);
    tiles_->setSpacing(8);
    list->setWidget(content);
    // A stretch of 1 gives the list all the height left below the search field.
    column->addWidget(list, 1);

    page_
        = new AppPageScaffold({.body = body,
                               .header = new AppPageHeader({.title = l.tr(LocalizationKeys::selectLanguage),
                                                            .description = l.tr(LocalizationKeys::chooseYourLanguage)},
                                                           l),
                               .scrollable = false,
                               .narrow = false});
    layout()->addWidget(page_);
    showTiles();
}

namespace {

// One height for every name: a script whose font runs taller (Arabic, Thai, Hindi) does not make
// its row taller than the others.
int nameHeight(const std::vector<LanguageOption>& options)
{
    int height = 0;
    for (const LanguageOption& option : options) {
        // Each probe label is styled like a tile's name and never gets a parent. The unique_ptr
        // deletes it once its size hint is read.
        const std::unique_ptr<QLabel> probe(
            styledLabel(QString::fromStdString(option.nativeName), AppTextRole{&AppTypography::bodyStrong}));
        height = std::max(height, probe->sizeHint().height());
    }
    return height;
}

}  // namespace

void LanguageSelectionScreen::showTiles()
{
    // takeAt(0) returns null once the layout is empty, which ends the loop. Tiles are hidden at
    // once and deleted later, as buildPage does with the old page.
    while (QLayoutItem* item = tiles_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Cleared before refilling, so noResults() stays null whenever tiles are shown.
    noResults_ = nullptr;
    const Localization& l = context_.localization;
    const std::string locale = l.locale().toStdString();
    // An empty optional, meaning no option matches the locale, compares unequal to every index, so
    // no tile is marked current.
    const std::optional<std::size_t> current = matchingLanguageOption(locale);
    const std::vector<LanguageOption>& options = languageOptions();
    // The returned indices point into options, in the order the tiles are shown. The locale is
    // passed along with the query.
    const std::vector<std::size_t> shown = filterLanguageOptions(search_->text().toStdString(), locale);
    if (shown.empty()) {
        auto* none = new AppEmptyState(
            AppIconRole::search,
            l.tr(LocalizationKeys::languageSelectionNoResults, {{QStringLiteral("query"), search_->text().trimmed()}}),
            l.tr(LocalizationKeys::languageSelectionNoResultsHint));
        none->setObjectName(QStringLiteral("language-no-results"));
        noResults_ = none;
        tiles_->addWidget(none);
        // The stretch below the notice keeps it at the top of the list rather than spread over its
        // height.
        tiles_->addStretch(1);
        return;
    }
    // Measured over all options, not only the shown ones, so rows keep one height as the search
    // narrows.
    const int height = nameHeight(options);
    // Every name starts where the others do, whatever its script's direction; inside its cell a
    // right-to-left name still reads right to left.
    const Qt::Alignment nameAlignment = (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
        | Qt::AlignAbsolute | Qt::AlignVCenter;
    for (const std::size_t index : shown) {
        const LanguageOption& option = options[index];
        const QString name = QString::fromStdString(option.nativeName);
        const bool selected = current == index;
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        layout->addWidget(
            styledLabel(QString::fromStdString(option.flag()), AppTextRole{&AppTypography::sectionTitle}));
        QLabel* nameLabel = styledLabel(name, AppTextRole{&AppTypography::bodyStrong});
        nameLabel->setObjectName(QStringLiteral("language-name"));
        nameLabel->setAlignment(nameAlignment);
        // A fixed height taken from the tallest name keeps every row the same height, whatever its
        // script.
        nameLabel->setFixedHeight(height);
        layout->addWidget(nameLabel, 1);
        if (selected) {
            auto* badge = new AppStatusBadge(l.tr(LocalizationKeys::currentLanguage), AppIconRole::check,
                                             AppStatusTone::success);
            badge->setObjectName(QStringLiteral("language-current-badge"));
            layout->addWidget(badge);
        }
        // The tap captures the option's index in languageOptions() rather than its row, so it
        // picks the right language under any filter.
        auto* tile = new AppSurface(row,
                                    {.variant = AppSurfaceVariant::interactive,
                                     .padding = QMargins(16, 16, 16, 16),
                                     .onTap = [this, index] { choose(index); },
                                     .semanticLabel = name,
                                     .selected = selected});
        // Each tile is named after its option's tag, so a given language's tile can be found by
        // object name.
        tile->setObjectName(QStringLiteral("language-") + QString::fromStdString(option.tag()));
        tiles_->addWidget(tile);
    }
    tiles_->addStretch(1);
}

std::vector<AppSurface*> LanguageSelectionScreen::shownTiles() const
{
    std::vector<AppSurface*> shown;
    for (int index = 0; index < tiles_->count(); ++index) {
        // The trailing stretch has no widget, and qobject_cast of a null pointer gives null. Only
        // items holding an AppSurface are counted.
        if (auto* tile = qobject_cast<AppSurface*>(tiles_->itemAt(index)->widget())) {
            shown.push_back(tile);
        }
    }
    return shown;
}

void LanguageSelectionScreen::choose(std::size_t index)
{
    // The language in use chosen again changes nothing: nothing is stored and nothing is said.
    if (matchingLanguageOption(context_.localization.locale().toStdString()) == index) {
        return;
    }
    // at() throws for an index past the option list. The tag is copied by value into the coroutine
    // below.
    const std::string tag = languageOptions().at(index).tag();
    // The coroutine takes its arguments by value, so they live in its own frame across the await.
    // The QPointer turns null if the screen is destroyed while the write runs.
    spawn(
        this,
        [](QPointer<LanguageSelectionScreen> self, std::string chosen) -> QCoro::Task<> {
            // The preferences take a change back when it cannot be stored: nothing is switched
            // and nothing more is shown.
            AppPreferencesController::Change change = [chosen](const AppPreferences& current) {
                AppPreferences next = current;
                next.localeCode = chosen;
                return next;
            };
            QCoro::Task<> write = self->context_.scope.appPreferencesProvider().updatePreferences(std::move(change));
            // Neither localization nor notifications is set, so a failed write shows nothing here.
            // The outcome only decides whether the change is confirmed.
            const ScreenActionOptions options{
                .failureKey = LocalizationKeys::failedToLoad, .localization = nullptr, .notifications = nullptr};
            const ScreenActionOutcome outcome = co_await runScreenAction(self, std::move(write), options);
            // Nothing is confirmed once the screen is gone, or when the write failed or was
            // abandoned.
            if (!self || !outcome.succeeded()) {
                co_return;
            }
            self->confirmLanguageChange(QString::fromStdString(chosen));
        }(QPointer<LanguageSelectionScreen>(this), tag),
        "choosing the interface language");
}

// The application switches the language a frame after the choice is stored: the notice waits for
// the switch, so that it reads in the language chosen rather than the one left.
void LanguageSelectionScreen::confirmLanguageChange(const QString& chosen)
{
    const Localization& localization = context_.localization;
    const auto confirm = [this] {
        context_.notifications.showSuccess(this, context_.localization.tr(LocalizationKeys::languageChanged));
    };
    // The notice shows at once when the locale already equals the choice, or when the choice is
    // not among Localization::supportedLocales(). Only otherwise does it wait for localeChanged.
    if (localization.locale() == chosen || !Localization::supportedLocales().contains(chosen)) {
        confirm();
        return;
    }
    // The connection handle is shared with its own slot, so the slot can disconnect itself on the
    // first localeChanged and the notice shows only once. Because this is the context object, the
    // connection also goes if the screen is destroyed first.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&localization, &Localization::localeChanged, this, [connection, confirm] {
        QObject::disconnect(*connection);
        confirm();
    });
}

bool LanguageSelectionScreen::eventFilter(QObject* watched, QEvent* event)
{
    // ShortcutOverride is handled as well as KeyPress, so a shortcut bound to Escape does not take
    // the key before the search field can.
    if (watched != search_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)) {
        return QWidget::eventFilter(watched, event);
    }
    // The keypad modifier is masked out of the check. Escape with any other modifier passes on to
    // the base filter, and so does Escape on an empty search.
    const auto* key = static_cast<QKeyEvent*>(event);
    // An empty search leaves Escape to the page, which goes back as it does from anywhere on it.
    if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier
        || search_->text().isEmpty()) {
        return QWidget::eventFilter(watched, event);
    }
    // Taken here, so that the first Escape clears the search rather than leaving the page.
    event->accept();
    // The override event only claims the key; the key press that follows clears the text. Clearing
    // emits textChanged, which refills the tiles.
    if (event->type() == QEvent::KeyPress) {
        search_->clear();
    }
    return true;
}

void LanguageSelectionScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A language change rebuilds the whole page, so every text is translated again. Before the
    // first build, page_ is null and nothing is rebuilt.
    if (event->type() == QEvent::LanguageChange && page_ != nullptr) {
        buildPage();
    }
}

}  // namespace ferrolin
