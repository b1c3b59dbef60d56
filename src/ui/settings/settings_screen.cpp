/*
 * Lays out the settings page as a rail of category buttons beside a scrolling list of sections,
 * one section per entry of kCategories. buildPage builds both parts and runs again on each
 * language change. buildSections rebuilds only the sections, from the controller's current state.
 * Any controller change schedules that rebuild as a queued call, so a control's own signal returns
 * before its row is replaced. Each control's change goes through run, which wraps the controller's
 * task in runScreenAction. The price points row updates in place from its own signal, and the rail
 * hides below kRailMinimumWidth.
 */
#include "ui/settings/settings_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <array>
#include <optional>

#include "foundation/locale_format.h"
#include "logic/flag_emoji.h"
#include "logic/price_points/price_point_texts.h"
#include "logic/settings/language_options.h"
#include "logic/settings/settings_rules.h"
#include "models/user_text.h"
#include "state/settings/settings_controller.h"
#include "state/watch.h"
#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_scroll_area.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_typography.h"
#include "ui/notification_service.h"
#include "ui/screen_action.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// One category: id builds the names of its rail button and section and feeds categoryIds, and
// label titles both the button and the section.
struct Category {
    const char* id;
    LocalizationKeys label;
    // None for the language, which shows the flag of the one in use: the icon set has no glyph
    // that means a language.
    std::optional<AppIconRole> icon;
};
// This order sets the order of rail buttons and of sections. kAppearance, kPricing, kWorkflow and
// kUpdates index into it, as do the numeric cases in otherSection.
constexpr std::array<Category, 8> kCategories{{
    {"appearance", LocalizationKeys::featureUxPreferencesAppearance, AppIconRole::themeLight},
    {"pricing", LocalizationKeys::featureUxPreferencesPricingDefaults, AppIconRole::strategies},
    {"workflow", LocalizationKeys::featureUxPreferencesWorkflow, AppIconRole::workflows},
    {"language", LocalizationKeys::appLanguage, std::nullopt},
    {"accounts", LocalizationKeys::accountData, AppIconRole::link},
    {"updates", LocalizationKeys::featureUxSettingsUpdatesTitle, AppIconRole::refresh},
    {"support", LocalizationKeys::support, AppIconRole::help},
    {"legal", LocalizationKeys::legal, AppIconRole::info},
}};
constexpr int kAppearance = 0;
constexpr int kPricing = 1;
constexpr int kWorkflow = 2;
constexpr int kUpdates = 5;
constexpr int kFlagSize = 20;

// The flag of the interface language, drawn at the size of an icon.
QString currentFlag(const Localization& localization)
{
    // A locale that matches no option falls back to the flag of the first option.
    const std::optional<std::size_t> index = matchingLanguageOption(localization.locale().toStdString());
    return QString::fromStdString(languageOptions()[index.value_or(0)].flag());
}

QIcon flagIcon(const QString& flag)
{
    // The pixmap has twice the pixels at a device pixel ratio of 2. A 40x40 image therefore paints
    // as a 20x20 logical icon and stays sharp on high density screens.
    QPixmap pixmap(kFlagSize * 2, kFlagSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    // A 16 pixel glyph in a 20 pixel box leaves a margin around the flag. flagView uses the same
    // sizes.
    font.setPixelSize(kFlagSize - 4);
    painter.setFont(font);
    // The rectangle is in logical coordinates, so 0 to 20 covers the whole 40 pixel image.
    painter.drawText(QRect(0, 0, kFlagSize, kFlagSize), Qt::AlignCenter, flag);
    painter.end();
    return QIcon(pixmap);
}

QLabel* flagView(const QString& flag, const QString& objectName)
{
    auto* view = new QLabel(flag);
    view->setObjectName(objectName);
    QFont font = view->font();
    font.setPixelSize(kFlagSize - 4);
    view->setFont(font);
    view->setAlignment(Qt::AlignCenter);
    view->setFixedSize(kFlagSize, kFlagSize);
    return view;
}

QString sectionName(int index)
{
    // For example, index 0 gives settings-section-appearance. buildSections names each section
    // this way, and scrollToCategory looks sections up by the same name.
    return QStringLiteral("settings-section-") + QLatin1String(kCategories[static_cast<std::size_t>(index)].id);
}

AppSwitch* settingsSwitch(bool value, std::function<void(bool)> onChanged)
{
    auto* box = new AppSwitch;
    box->setChecked(value);
    // setChecked runs before this connect, so setting the initial value does not call onChanged.
    // Only later toggles reach it.
    QObject::connect(box, &AppSwitch::toggled, box, [onChanged = std::move(onChanged)](bool on) { onChanged(on); });
    return box;
}

}  // namespace

SettingsSelect::SettingsSelect(const std::vector<std::pair<QVariant, QString>>& options, const QVariant& value,
                               std::function<void(const QVariant&)> onChanged, QWidget* parent)
    : QComboBox(parent)
{
    // The select is held between 136 and 220 pixels wide, whatever its labels.
    setMinimumWidth(136);
    setMaximumWidth(220);
    for (const auto& [option, label] : options) {
        addItem(label, option);
    }
    // A stored value that is not among the options is added as one extra item, labelled with its
    // own text, so the select shows what is stored instead of another option.
    int shown = findData(value);
    if (shown < 0) {
        addItem(value.toString(), value);
        shown = count() - 1;
    }
    setCurrentIndex(shown);
    // activated fires only for a choice made by the user, not for setCurrentIndex, so building the
    // select reports no change.
    connect(this, &QComboBox::activated, this, [this, onChanged = std::move(onChanged)](int index) {
        if (index >= 0) {
            onChanged(itemData(index));
        }
    });
}

const std::vector<QString>& SettingsScreen::categoryIds()
{
    // Built once, on the first call, from the category ids in kCategories order.
    static const std::vector<QString> ids = [] {
        std::vector<QString> all;
        for (const Category& category : kCategories) {
            all.push_back(QString::fromLatin1(category.id));
        }
        return all;
    }();
    return ids;
}

SettingsScreen::SettingsScreen(const ScreenContext& context, std::function<void()> onLocalDataCleared, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , onLocalDataCleared_(std::move(onLocalDataCleared))
    , controller_(new SettingsController(context.scope, this))
{
    setObjectName(QStringLiteral("settings-screen"));
    auto* column = appColumn(this);
    static_cast<void>(column);
    // Builds the page once. The watch connected next rebuilds the sections after any controller
    // change, always on a later turn of the event loop.
    buildPage();
    watch(*controller_, this, [this] { scheduleSections(); });
    // A price points change only updates that row's texts and button, without rebuilding the
    // sections.
    connect(controller_, &SettingsController::pricePointsChanged, this, [this] { showPricePoints(); });
}

SettingsScreen::~SettingsScreen() = default;

// Turns a UserText into the shown string through the current localization.
QString SettingsScreen::text(const UserText& shown) const
{
    return context_.localization.trText(shown);
}

// Replaces the whole page, the rail and the section list, with texts built from the current
// locale. The old page is hidden at once and deleted later.
void SettingsScreen::buildPage()
{
    const Localization& localization = context_.localization;
    if (page_ != nullptr) {
        page_->hide();
        page_->deleteLater();
    }
    auto* help = new AppIconButton(AppIconRole::help, localization.tr(LocalizationKeys::helpAndSupport));
    help->setObjectName(QStringLiteral("settings-help"));
    connect(help, &QAbstractButton::clicked, this, [this] { open(kHelpRoute); });

    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);

    auto* railList = new QWidget;
    auto* railColumn = appColumn(railList, 4);
    for (int index = 0; index < static_cast<int>(kCategories.size()); ++index) {
        const Category& category = kCategories[static_cast<std::size_t>(index)];
        // Each rail button scrolls the list to its category's section by index.
        QPushButton* button = appButton(localization.tr(category.label), AppButtonVariant::ghost,
                                        [this, index] { scrollToCategory(index); });
        // The language category has no icon, so its button shows the flag of the language in use,
        // drawn as an icon.
        button->setIcon(category.icon ? AppIcon::icon(*category.icon) : flagIcon(currentFlag(localization)));
        button->setStyleSheet(QStringLiteral("text-align: left;"));
        button->setObjectName(QStringLiteral("settings-category-") + QLatin1String(category.id));
        railColumn->addWidget(button);
    }
    railColumn->addStretch(1);
    rail_ = new AppSurface(railList, {.variant = AppSurfaceVariant::flat, .padding = QMargins(8, 8, 8, 8)});
    rail_->setObjectName(QStringLiteral("settings-category-rail"));
    rail_->setFixedWidth(kRailWidth);
    row->addWidget(rail_);

    list_ = new AppScrollArea;
    list_->setObjectName(QStringLiteral("settings-section-list"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    // There is no horizontal scrolling; wide content has to wrap instead.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settings-section-content"));
    content->setAutoFillBackground(false);
    sections_ = new QVBoxLayout(content);
    sections_->setContentsMargins(0, 0, 0, 32);
    sections_->setSpacing(24);
    list_->setWidget(content);
    list_->viewport()->setAutoFillBackground(false);
    row->addWidget(list_, 1);

    page_ = new AppPageScaffold({.body = body,
                                 .header = new AppPageHeader({.title = localization.tr(LocalizationKeys::settings),
                                                              .actions = {help},
                                                              .compactInlineActions = true,
                                                              .showBackButton = false},
                                                             localization),
                                 .scrollable = false,
                                 .narrow = false});
    layout()->addWidget(page_);
    // Set from the width at build time; resizeEvent keeps the rail in step after that.
    rail_->setVisible(width() >= kRailMinimumWidth);
    buildSections();
}

bool SettingsScreen::isRailShown() const
{
    // A rail that has not been built yet counts as not shown.
    return rail_ != nullptr && !rail_->isHidden();
}

void SettingsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (rail_ != nullptr) {
        rail_->setVisible(width() >= kRailMinimumWidth);
    }
}

void SettingsScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Every text is built from the current locale: a switch builds the page again.
    if (event->type() == QEvent::LanguageChange && page_ != nullptr) {
        buildPage();
    }
}

void SettingsScreen::scheduleSections()
{
    // A control's own signal may have started the change: its row is replaced after it returns.
    if (sectionsScheduled_) {
        return;
    }
    sectionsScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before building, so a change raised during the rebuild queues another one.
            sectionsScheduled_ = false;
            buildSections();
        },
        Qt::QueuedConnection);
}

void SettingsScreen::buildSections()
{
    // Saved before the old sections go, because removing them shrinks the content and moves the
    // scroll bar.
    const int scrolled = list_->verticalScrollBar()->value();
    while (QLayoutItem* item = sections_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Until the preferences have loaded, the appearance, pricing and workflow sections are
    // skipped; the other categories still show.
    const bool loaded = controller_->preferences().valueOrNull() != nullptr;
    for (int index = 0; index < static_cast<int>(kCategories.size()); ++index) {
        QWidget* section = nullptr;
        if (index == kAppearance) {
            section = loaded ? appearanceSection() : nullptr;
        } else if (index == kPricing) {
            section = loaded ? pricingSection() : nullptr;
        } else if (index == kWorkflow) {
            section = loaded ? workflowSection() : nullptr;
        } else {
            section = otherSection(index);
        }
        if (section != nullptr) {
            // Long subtitles wrap on narrow windows instead of pushing the controls out of view.
            for (QLabel* label : section->findChildren<QLabel*>()) {
                label->setWordWrap(true);
            }
            section->setObjectName(sectionName(index));
            sections_->addWidget(section);
            // Now, not on the layout's later turn: a frame drawn between the old sections going
            // and the new ones coming showed an empty list.
            section->show();
        }
    }
    sections_->addStretch(1);
    // Where the user was, once the list has laid the new sections out (a request it handles
    // before this queued call): a change near the end does not jump back to the top.
    QMetaObject::invokeMethod(
        list_, [list = list_, scrolled] { list->verticalScrollBar()->setValue(scrolled); }, Qt::QueuedConnection);
}

void SettingsScreen::run(QCoro::Task<> change)
{
    // A change that cannot be stored is taken back by the preferences; nothing more is shown.
    spawn(
        this,
        [](QCoro::Task<> task, QPointer<SettingsScreen> self, const Localization* localization) -> QCoro::Task<> {
            // Stops at once if the screen is already gone when the coroutine starts.
            if (!self) {
                co_return;
            }
            // No notifications are set, so a failed change is not toasted, and the outcome is
            // discarded.
            const ScreenActionOptions options{
                .failureKey = LocalizationKeys::failedToLoad, .localization = localization, .notifications = nullptr};
            static_cast<void>(co_await runScreenAction(self, std::move(task), options));
        }(std::move(change), QPointer<SettingsScreen>(this), &context_.localization),
        "changing a setting");
}

void SettingsScreen::open(const QString& route)
{
    // Opens the route on the window's page stack, tied to this screen as owner.
    showRoute(this, context_, route);
}

QWidget* SettingsScreen::appearanceSection()
{
    const Localization& l = context_.localization;
    // Dereferenced without a null check: buildSections calls this only when the preferences are
    // loaded, and so do the pricing and workflow sections.
    const AppPreferences& shown = *controller_->preferences().valueOrNull();
    SettingsController& c = *controller_;
    auto* theme
        = SettingsSelect::of<QString>({{QStringLiteral("system"), l.tr(LocalizationKeys::featureUxPreferencesSystem)},
                                       {QStringLiteral("light"), l.tr(LocalizationKeys::featureUxPreferencesLight)},
                                       {QStringLiteral("dark"), l.tr(LocalizationKeys::featureUxPreferencesDark)}},
                                      QString::fromLatin1(name(shown.themeMode)), [this, &c](const QString& mode) {
                                          // The select hands back the stored name, which is turned
                                          // back into a theme mode for the controller.
                                          run(c.setThemeMode(themeModeFromName(mode.toStdString())));
                                      });
    theme->setObjectName(QStringLiteral("settings-theme"));
    auto* density = SettingsSelect::of<QString>(
        {{QStringLiteral("compact"), l.tr(LocalizationKeys::featureUxPreferencesCompact)},
         {QStringLiteral("standard"), l.tr(LocalizationKeys::featureUxPreferencesStandard)},
         {QStringLiteral("comfortable"), l.tr(LocalizationKeys::featureUxPreferencesComfortable)}},
        QString::fromLatin1(name(shown.tableDensity)),
        [this, &c](const QString& value) { run(c.setTableDensity(tableDensityFromName(value.toStdString()))); });
    density->setObjectName(QStringLiteral("settings-density"));
    // Each switch starts from the stored value and sends every toggle through run to the
    // controller.
    AppSwitch* flags = settingsSwitch(shown.showCountryFlags, [this, &c](bool on) { run(c.setShowCountryFlags(on)); });
    flags->setObjectName(QStringLiteral("settings-flags"));
    AppSwitch* percentages
        = settingsSwitch(shown.showPriceChangePercent, [this, &c](bool on) { run(c.setShowPriceChangePercent(on)); });
    percentages->setObjectName(QStringLiteral("settings-percentages"));
    // The icon set has no glyph for a flag: the row shows the flag of the base country, as the
    // territories will show theirs.
    auto* flagsRow
        = new SettingsItem(new QLabel(l.tr(LocalizationKeys::featureUxPreferencesFlags)),
                           new QLabel(l.tr(LocalizationKeys::featureUxPreferencesFlagsSubtitle)),
                           flagView(QString::fromStdString(flagEmoji(shownBaseCountry(shown.defaultBaseCountry))),
                                    QStringLiteral("settings-flags-flag")),
                           flags);
    flagsRow->setAccessibleName(l.tr(LocalizationKeys::featureUxPreferencesFlags));
    // The last row has no control; tapping it resets every appearance setting at once through the
    // controller.
    return new SettingsSection(
        l.tr(kCategories[kAppearance].label),
        {new SettingsItem(l.tr(LocalizationKeys::featureUxPreferencesTheme),
                          l.tr(LocalizationKeys::featureUxPreferencesThemeSubtitle), AppIconRole::themeDark, theme),
         new SettingsItem(l.tr(LocalizationKeys::featureUxPreferencesDensity),
                          l.tr(LocalizationKeys::featureUxPreferencesDensitySubtitle), AppIconRole::apps, density),
         flagsRow,
         new SettingsItem(l.tr(LocalizationKeys::featureUxPreferencesPercentages),
                          l.tr(LocalizationKeys::featureUxPreferencesPercentagesSubtitle), AppIconRole::preview,
                          percentages),
         new SettingsItem(l.tr(LocalizationKeys::featureUxPreferencesResetSection),
                          l.tr(LocalizationKeys::featureUxPreferencesResetSectionSubtitle), AppIconRole::refresh,
                          nullptr, [this, &c] { run(c.resetAppearance()); })});
}

QWidget* SettingsScreen::pricingSection()
{
    const Localization& l = context_.localization;
    const AppPreferences& shown = *controller_->preferences().valueOrNull();
    SettingsController& c = *controller_;
    // The controller decides which platforms are offered, which one shows as the default, and the
    // row's subtitle.
    const DefaultPlatformChoice platformChoice = c.defaultPlatformChoice();
    std::vector<std::pair<QString, QString>> platforms;
    for (const StorePlatform offered : platformChoice.offered) {
        // The google platform is labelled Play Store; any other offered platform is labelled App
        // Store.
        platforms.emplace_back(
            qt(std::string(name(offered))),
            l.tr(offered == StorePlatform::google ? LocalizationKeys::playStore : LocalizationKeys::appStore));
    }
    auto* platform = SettingsSelect::of<QString>(
        platforms, qt(std::string(name(platformChoice.shown))),
        [this, &c](const QString& value) { run(c.setDefaultPlatform(value.toStdString())); });
    platform->setObjectName(QStringLiteral("settings-default-platform"));
    // One store connected: it is the only one to show first, not a choice.
    platform->setEnabled(platformChoice.offered.size() > 1);
    std::vector<std::pair<QString, QString>> countries;
    for (const std::string_view code : kSettingsBaseCountries) {
        // The country by its name in the user's language; the code is only what is stored.
        const QString text = QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size()));
        const std::optional<std::string> name = regionDisplayName(code, l.locale().toStdString());
        // When no display name is found for the user's locale, the bare country code is shown
        // instead.
        countries.emplace_back(text, name ? QString::fromStdString(*name) : text);
    }
    auto* country = SettingsSelect::of<QString>(
        countries, QString::fromStdString(shownBaseCountry(shown.defaultBaseCountry)),
        [this, &c](const QString& value) { run(c.setDefaultBaseCountry(value.toStdString())); });
    country->setObjectName(QStringLiteral("settings-base-country"));
    std::vector<std::pair<QString, QString>> strategies;
    for (const std::string_view key : kSettingsStrategies) {
        // Each strategy's label comes from a localization key derived from its stored key.
        strategies.emplace_back(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())),
                                l.trKey(QString::fromStdString(strategyLabelKey(key))));
    }
    auto* strategy = SettingsSelect::of<QString>(
        strategies, QString::fromStdString(shownStrategy(shown.defaultStrategyKey)),
        [this, &c](const QString& value) { run(c.setDefaultStrategyKey(value.toStdString())); });
    strategy->setObjectName(QStringLiteral("settings-default-strategy"));
    std::vector<std::pair<double, QString>> exponents;
    for (const double exponent : kSettingsSmoothingExponents) {
        // Each exponent is labelled in the current locale's number format.
        exponents.emplace_back(exponent,
                               QString::fromStdString(smoothingExponentLabel(exponent, l.locale().toStdString())));
    }
    auto* smoothing
        = SettingsSelect::of<double>(exponents, shownSmoothingExponent(shown.defaultSmoothingExponent),
                                     [this, &c](const double& value) { run(c.setDefaultSmoothingExponent(value)); });
    smoothing->setObjectName(QStringLiteral("settings-smoothing"));
    // The nearest rank switch, like the other controls, shows the value the preferences currently
    // hold.
    AppSwitch* nearest
        = settingsSwitch(shown.defaultUseNearestRank, [this, &c](bool on) { run(c.setDefaultUseNearestRank(on)); });
    nearest->setObjectName(QStringLiteral("settings-nearest-rank"));
    return new SettingsSection(
        l.tr(kCategories[kPricing].label),
        {new SettingsItem(l.tr(LocalizationKeys::featureUxPreferencesDefaultPlatform),
                          l.trText(platformChoice.subtitle), AppIconRole::apps, platform),
         new SettingsItem(l.tr(LocalizationKeys::featureUxPreferencesBaseCountry),
                          l.tr(LocalizationKeys::featureUxPreferencesBaseCountrySubtitle), AppIconRole::home, country),
         new SettingsItem(l.tr(LocalizationKeys::featureUxPreferencesDefaultStrategy),
                          l.tr(LocalizationKeys::featureUxPreferencesDefaultStrategySubtitle), AppIconRole::strategies,
                          strategy),
         new SettingsItem(l.tr(LocalizationKeys::featureUxPreferencesSmoothing),
                          l.tr(LocalizationKeys::featureUxPreferencesSmoothingSubtitle), AppIconRole::strategies,
                          smoothing),
         // Stacked layers: the tiers of a ladder, which this row matches by rank.
         new SettingsItem(l.tr(LocalizationKeys::featureUxPreferencesNearestRank),
                          l.tr(LocalizationKeys::featureUxPreferencesNearestRankSubtitle), AppIconRole::workflows,
                          nearest),
         pricePointsItem(),
         new SettingsItem(l.tr(LocalizationKeys::featureUxPreferencesResetSection),
                          l.tr(LocalizationKeys::featureUxPreferencesResetSectionSubtitle), AppIconRole::refresh,
                          nullptr, [this, &c] { run(c.resetPricingDefaults()); })});
}

PricePointsSettingsRow SettingsScreen::pricePointsRow() const
{
    // An empty readAt gives the row builder an empty date text.
    const PricePointLaddersStatus& status = controller_->pricePointsStatus();
    const std::string locale = context_.localization.locale().toStdString();
    return pricePointsSettingsRow(status,
                                  status.readAt ? formatShortDate(status.readAt->toLocal(), locale) : std::string());
}

QWidget* SettingsScreen::pricePointsItem()
{
    const PricePointsSettingsRow row = pricePointsRow();
    auto* subtitle = new QLabel;
    subtitle->setObjectName(QStringLiteral("settings-price-points-subtitle"));
    // The button asks the controller to read the price points now. Its text, enabled state and
    // visibility are set in showPricePoints.
    auto* read = appButton(QString(), AppButtonVariant::outline, [this] { controller_->readPricePointsNow(); });
    read->setObjectName(QStringLiteral("settings-price-points-read"));
    // Kept so that pricePointsChanged can update this row without a rebuild. Each rebuild replaces
    // them with the new row's widgets.
    pricePointsSubtitle_ = subtitle;
    pricePointsRead_ = read;
    auto* item
        = new SettingsItem(new QLabel(text(row.title)), subtitle, new AppIconView(AppIconRole::download, 20), read);
    item->setObjectName(QStringLiteral("settings-price-points"));
    item->setAccessibleName(text(row.title));
    // Once the button has its row: shown on its own it would open as a window.
    showPricePoints();
    return item;
}

void SettingsScreen::showPricePoints()
{
    // Both are null until a pricing section has been built, so an early signal does nothing.
    if (pricePointsSubtitle_ == nullptr || pricePointsRead_ == nullptr) {
        return;
    }
    const PricePointsSettingsRow row = pricePointsRow();
    pricePointsSubtitle_->setText(text(row.subtitle));
    pricePointsRead_->setText(text(row.action));
    // The enabled state and the visibility come from the row builder, not from this screen.
    pricePointsRead_->setEnabled(row.actionEnabled);
    pricePointsRead_->setVisible(row.actionShown);
}

QWidget* SettingsScreen::workflowSection()
{
    const Localization& l = context_.localization;
    const AppPreferences& shown = *controller_->preferences().valueOrNull();
    SettingsController& c = *controller_;
    AppSwitch* confirm
        = settingsSwitch(shown.confirmBeforeSync, [this, &c](bool on) { run(c.setConfirmBeforeSync(on)); });
    confirm->setObjectName(QStringLiteral("settings-confirm-sync"));
    // The second row has no control and no action; it only informs.
    return new SettingsSection(
        l.tr(kCategories[kWorkflow].label),
        {new SettingsItem(l.tr(LocalizationKeys::featureUxPreferencesConfirmSync),
                          l.tr(LocalizationKeys::featureUxPreferencesConfirmSyncSubtitle), AppIconRole::check, confirm),
         new SettingsItem(l.tr(LocalizationKeys::featureUxPreferencesDraftSafety),
                          l.tr(LocalizationKeys::featureUxPreferencesDraftSafetySubtitle), AppIconRole::info)});
}

QWidget* SettingsScreen::otherSection(int index)
{
    const Localization& l = context_.localization;
    const QString title = l.tr(kCategories[static_cast<std::size_t>(index)].label);
    const auto row = [](const QString& name, SettingsItem* item) {
        item->setObjectName(name);
        return item;
    };
    // The cases follow kCategories: 3 is language, 4 accounts, kUpdates updates and 6 support. The
    // default serves the remaining category, legal.
    switch (index) {
    case 3: {
        // Shows the current language's name and flag, and opens the language route on tap.
        auto* language
            = new SettingsItem(new QLabel(l.tr(LocalizationKeys::language)),
                               new QLabel(QString::fromStdString(languageDisplayName(l.locale().toStdString()))),
                               flagView(currentFlag(l), QStringLiteral("settings-language-flag")), nullptr,
                               [this] { open(kLanguageRoute); });
        language->setAccessibleName(l.tr(LocalizationKeys::language));
        return new SettingsSection(title, {row(QStringLiteral("settings-language"), language)});
    }
    case 4:
        // The connections subtitle is built from the controller's count of connections.
        return new SettingsSection(
            title,
            {row(QStringLiteral("settings-connections"),
                 new SettingsItem(l.tr(LocalizationKeys::connections),
                                  text(connectionsSubtitle(controller_->connectionsCount())), AppIconRole::link,
                                  nullptr, [this] { open(kConnectionsRoute); })),
             row(QStringLiteral("settings-clear-local-data"),
                 new SettingsItem(l.tr(LocalizationKeys::clearLocalData),
                                  l.tr(onThisPlatform(LocalizationKeys::clearLocalDataDescription,
                                                      LocalizationKeys::clearLocalDataDescriptionComputer)),
                                  AppIconRole::warning, nullptr, [this] { confirmAndClear(); }))});
    case kUpdates: {
        // While a check runs, the row shows a busy bar and has no tap action, so another check
        // cannot be started from it.
        const bool checking = controller_->isCheckingForUpdates();
        QWidget* leading = nullptr;
        if (checking) {
            auto* spinner = new QProgressBar;
            spinner->setObjectName(QStringLiteral("settings-update-spinner"));
            // A range of 0 to 0 makes QProgressBar show an indeterminate busy animation.
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setFixedSize(20, 20);
            leading = spinner;
        } else {
            leading = new AppIconView(AppIconRole::refresh, 20);
        }
        // An empty std::function leaves the row with no tap action while checking.
        auto* item = new SettingsItem(
            styledLabel(l.tr(LocalizationKeys::featureUxSettingsCheckForUpdates),
                        AppTextRole{&AppTypography::bodyStrong}),
            styledLabel(text(SettingsController::updateSubtitle(controller_->updateSnapshot())),
                        AppTextRole{&AppTypography::caption}),
            leading, nullptr,
            checking ? std::function<void()>{} : std::function<void()>([this] { checkForUpdates(); }));
        return new SettingsSection(title, {row(QStringLiteral("settings-check-updates"), item)});
    }
    case 6:
        return new SettingsSection(
            title,
            {row(QStringLiteral("settings-help-row"),
                 new SettingsItem(l.tr(LocalizationKeys::helpAndSupport),
                                  l.tr(LocalizationKeys::settingsHelpResourcesSubtitle), AppIconRole::help, nullptr,
                                  [this] { open(kHelpRoute); })),
             row(QStringLiteral("settings-contact"),
                 new SettingsItem(l.tr(LocalizationKeys::contactUs), l.tr(LocalizationKeys::reachOutToUs),
                                  AppIconRole::mail, nullptr, [this] { open(kContactRoute); }))});
    default:
        return new SettingsSection(
            title,
            {row(QStringLiteral("settings-terms"),
                 new SettingsItem(l.tr(LocalizationKeys::termsOfService), QString(), AppIconRole::info, nullptr,
                                  [this] { open(kTermsRoute); })),
             row(QStringLiteral("settings-privacy"),
                 new SettingsItem(l.tr(LocalizationKeys::privacyPolicy), QString(), AppIconRole::info, nullptr,
                                  [this] { open(kPrivacyRoute); }))});
    }
}

void SettingsScreen::scrollToCategory(int index)
{
    // Indices outside kCategories do nothing.
    if (index < 0 || index >= static_cast<int>(kCategories.size())) {
        return;
    }
    QScrollBar* bar = list_->verticalScrollBar();
    // Sections are laid out as they are added; a pending rebuild lays them out now.
    list_->widget()->layout()->activate();
    // Sections replaced by a rebuild stay hidden until they are deleted.
    for (QWidget* section : list_->widget()->findChildren<QWidget*>(sectionName(index), Qt::FindDirectChildrenOnly)) {
        // Hidden sections are old ones waiting for deleteLater; they carry the same name as the
        // new ones and are skipped.
        if (!section->isHidden()) {
            // Clamped to the maximum, so a section near the end scrolls as far as the list allows
            // rather than past it.
            bar->setValue(std::min(section->y(), bar->maximum()));
            return;
        }
    }
    // Not built: as far down as its place in the order.
    const double fraction = static_cast<double>(index) / static_cast<double>(kCategories.size() - 1);
    bar->setValue(static_cast<int>(fraction * bar->maximum()));
}

void SettingsScreen::checkForUpdates()
{
    spawn(
        this,
        [](QPointer<SettingsScreen> self) -> QCoro::Task<> {
            // Waits for the controller's check. When the screen is gone or no message comes back,
            // nothing is shown.
            const std::optional<UserText> message = co_await self->controller_->checkForUpdates();
            if (!self || !message) {
                co_return;
            }
            QString shown = self->text(*message);
            // A message that translates to empty text is replaced by the start-failed text.
            if (shown.isEmpty()) {
                shown = self->context_.localization.tr(LocalizationKeys::featureUxSettingsStartFailed);
            }
            self->context_.notifications.showInfo(self, shown);
        }(QPointer<SettingsScreen>(this)),
        "checking for updates");
}

void SettingsScreen::confirmAndClear()
{
    spawn(
        this,
        [](QPointer<SettingsScreen> self) -> QCoro::Task<> {
            const Localization& l = self->context_.localization;
            const QString title = l.tr(LocalizationKeys::clearLocalDataTitle);
            const QString message = l.tr(onThisPlatform(LocalizationKeys::clearLocalDataDescription,
                                                        LocalizationKeys::clearLocalDataDescriptionComputer));
            const QString confirm = l.tr(LocalizationKeys::clearAction);
            const QString cancel = l.tr(LocalizationKeys::cancelAction);
            // Waits for the user's answer. The screen may be gone when the dialog returns, which
            // the next check handles.
            const bool confirmed = co_await showAppConfirmDialog(self, title, message, confirm, cancel);
            if (!self || !confirmed) {
                co_return;
            }
            // Unlike the settings changes, this action toasts its failure, with the partly-failed
            // text.
            const ScreenActionOptions options{.failureKey = LocalizationKeys::clearLocalDataPartlyFailed,
                                              .localization = &self->context_.localization,
                                              .notifications = &self->context_.notifications};
            const ScreenActionOutcome outcome
                = co_await runScreenAction(self, self->controller_->clearLocalData(), options);
            if (!self || !outcome.succeeded()) {
                co_return;
            }
            // Said on the window, which outlives this screen: the start-over replaces the whole view.
            self->context_.notifications.showSuccess(
                self->window(), self->context_.localization.tr(LocalizationKeys::localDataCleared));
            // The callback is optional and runs after the notice is shown.
            if (self->onLocalDataCleared_) {
                self->onLocalDataCleared_();
            }
        }(QPointer<SettingsScreen>(this)),
        "clearing local data");
}

}  // namespace ferrolin
