/*
 * Builds a gallery widget that shows the design-system components (colour tokens, type scale,
 * buttons, inputs, icons, surfaces, status and overlays) in the current theme. KitGallery owns a
 * clock, a sleeper and a ProgressService for the operation cards. It rebuilds all of its content
 * whenever AppTheme emits themeChanged: the old content widget is deleted and a temporary
 * GalleryBuilder fills a new one section by section. Sections that go through grid() hand an
 * AppResponsiveBuilder a lambda that lays out its cells for the current window class. Three small
 * painter widgets draw token swatches, elevation samples and icons straight from the theme each
 * time they paint.
 */
#include "ui/kit_gallery/kit_gallery.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/clock.h"
#include "services/progress_service.h"
#include "services/support/sleeper.h"
#include "ui/design_system/app_calendar_style.h"
#include "ui/design_system/app_check_box.h"
#include "ui/design_system/app_elevation.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_layout.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_responsive_grid.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/app_shadow_painter.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/design_system/flow_layout.h"
#include "ui/widgets/app_responsive_builder.h"
#include "ui/widgets/platform_logo.h"
#include "ui/widgets/searchable_price_select.h"

namespace ferrolin {
namespace {

// Space before a section title; kItemGap is the layout's spacing between any two items.
constexpr int kSectionGap = 32;
constexpr int kItemGap = 12;

// Picks a grid's column count for the window class. Medium takes the mean rounded down, so 3 and 8
// give 5 and 2 and 6 give 4. Any class other than compact or medium gets the wide count.
int columnsFor(AppWindowClass windowClass, int compact, int wide)
{
    switch (windowClass) {
    case AppWindowClass::compact:
        return compact;
    case AppWindowClass::medium:
        return (compact + wide) / 2;
    default:
        return wide;
    }
}

// A token's colour chip with its name and value under it.
class TokenSwatch : public QWidget {
public:
    TokenSwatch(QString name, QColor color, QWidget* parent)
        : QWidget(parent)
        , name_(std::move(name))
        , color_(color)
    {
        // 84 px holds the 44 px chip, the name row at 50 to 66 and the value row at 68 to 84.
        setFixedHeight(84);
        setMinimumWidth(96);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = AppTheme::instance();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme.appColors().border, 1));
        painter.setBrush(color_);
        // Offsetting by half a pixel and shrinking the width by one puts the 1 px border on pixel
        // centres, so it is drawn crisp and not clipped at the right edge.
        painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, 44), kRadiusControl, kRadiusControl);
        const AppTextStyle label = theme.appLabel();
        painter.setFont(label.font);
        painter.setPen(label.color);
        // Elided to the widget's width so long token names end in an ellipsis rather than spilling
        // out.
        painter.drawText(QRect(0, 50, width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(name_, Qt::ElideRight, width()));
        const AppTextStyle code = theme.appCode();
        painter.setFont(code.font);
        painter.setPen(code.color);
        // The colour is shown as its hex name in upper case, set in the theme's code style.
        painter.drawText(QRect(0, 68, width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                         QChar(0x2066) + color_.name().toUpper() + QChar(0x2069));
    }

private:
    QString name_;
    QColor color_;
};

// A surface at one elevation, painted the way raised kit surfaces paint themselves.
class ElevationSample : public QWidget {
public:
    ElevationSample(AppElevation level, QString caption, QWidget* parent)
        : QWidget(parent)
        , level_(level)
        , caption_(std::move(caption))
    {
        setFixedHeight(96);
        setMinimumWidth(140);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = AppTheme::instance();
        const AppColorTokens& colors = theme.appColors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Insets the body 12 px at the sides, 8 at the top and 20 at the bottom, leaving room
        // inside the widget for the shadow to spread.
        const QRectF surface = QRectF(rect()).adjusted(12, 8, -12, -20);
        // Shadows are painted before the body so the body covers their inner part.
        paintAppShadows(painter, surface, kRadiusSurface, AppElevationTokens::resolve(level_, colors));
        painter.setPen(QPen(colors.border, 1));
        // A flat sample takes the plain surface colour; every other level takes the elevated one.
        painter.setBrush(level_ == AppElevation::flat ? colors.surface : colors.surfaceElevated);
        painter.drawRoundedRect(surface.adjusted(0.5, 0.5, -0.5, -0.5), kRadiusSurface, kRadiusSurface);
        const AppTextStyle title = theme.appCardTitle();
        painter.setFont(title.font);
        painter.setPen(title.color);
        painter.drawText(surface, Qt::AlignCenter, caption_);
    }

private:
    AppElevation level_;
    QString caption_;
};

// A glyph at 24 px with its role's name.
class IconSample : public QWidget {
public:
    IconSample(AppIconRole role, QWidget* parent)
        : QWidget(parent)
        , role_(role)
    {
        setFixedHeight(56);
        setMinimumWidth(88);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = AppTheme::instance();
        QPainter painter(this);
        // The 24 px glyph is centred horizontally, 4 px from the top, tinted with the foreground
        // colour.
        AppIcon::paint(painter, QRectF((width() - 24) / 2.0, 4, 24, 24), role_, theme.appColors().foreground);
        const AppTextStyle caption = theme.appCaption();
        painter.setFont(caption.font);
        painter.setPen(caption.color);
        // The role's name goes in the caption row from 34 to 52, elided to the width.
        painter.drawText(QRect(0, 34, width(), 18), Qt::AlignCenter,
                         painter.fontMetrics().elidedText(AppIcon::name(role_), Qt::ElideRight, width()));
    }

private:
    AppIconRole role_;
};

// Lays out one gallery into content_. Each build() call appends a full set of sections to the same
// layout, so one builder is meant for one call; KitGallery::rebuild makes a fresh one each time.
class GalleryBuilder {
public:
    GalleryBuilder(QWidget* content, const Localization& localization, ProgressService& progress)
        : content_(content)
        , layout_(new QVBoxLayout(content))
        , theme_(AppTheme::instance())
        , localization_(localization)
        , progress_(progress)
    {
        // The new QVBoxLayout is installed on content_ by its constructor, so content_ owns it.
        layout_->setContentsMargins(24, 24, 24, 24);
        layout_->setSpacing(kItemGap);
    }

    // Sections appear in the order of the calls below. The final stretch takes any spare height,
    // keeping the sections packed at the top.
    void build()
    {
        layout_->addWidget(styledLabel(QStringLiteral("Component kit"), theme_.appPageTitle()));
        // The caption names the brightness in force at build time, so after a theme switch the
        // rebuilt gallery names the new one.
        layout_->addWidget(styledLabel(theme_.brightness() == AppBrightness::dark ? QStringLiteral("Dark theme")
                                                                                  : QStringLiteral("Light theme"),
                                       theme_.appCaption()));
        colours();
        typeScale();
        buttons();
        inputs();
        priceSelect();
        icons();
        logos();
        elevation();
        pageStructure();
        surfaces();
        metrics();
        settings();
        status();
        emptyAndLoading();
        overlays();
        layout_->addStretch(1);
    }

private:
    void section(const QString& title)
    {
        // The extra space is kSectionGap less kItemGap (32 − 12 = 20 px), since the layout already
        // puts kItemGap between items.
        layout_->addSpacing(kSectionGap - kItemGap);
        layout_->addWidget(styledLabel(title, theme_.appSectionTitle()));
    }

    // A grid of `count` items that takes more columns as its own width grows.
    void grid(int count, int compactColumns, int wideColumns, std::function<QWidget*(int)> item,
              Qt::Alignment alignment = {})
    {
        layout_->addWidget(new AppResponsiveBuilder(
            [count, compactColumns, wideColumns, item, alignment](AppWindowClass windowClass, QSize) {
                auto* cells = new QWidget;
                auto* gridLayout = new QGridLayout(cells);
                gridLayout->setContentsMargins(0, 0, 0, 0);
                gridLayout->setHorizontalSpacing(kGridSpacing);
                gridLayout->setVerticalSpacing(kItemGap);
                const int columns = columnsFor(windowClass, compactColumns, wideColumns);
                for (int index = 0; index < count; ++index) {
                    gridLayout->addWidget(item(index), index / columns, index % columns, alignment);
                }
                return cells;
            }));
    }

    // The trailing stretch keeps the widgets at their preferred widths, packed at the start of the
    // row.
    QWidget* row(std::initializer_list<QWidget*> widgets)
    {
        auto* holder = new QWidget;
        auto* rowLayout = new QHBoxLayout(holder);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(kItemGap);
        for (QWidget* widget : widgets) {
            rowLayout->addWidget(widget);
        }
        rowLayout->addStretch(1);
        layout_->addWidget(holder);
        return holder;
    }

    void colours()
    {
        section(QStringLiteral("Colour tokens"));
        // The tokens are captured by value, so the grid can make new swatches from them whenever
        // its lambda runs.
        const auto tokens = namedTokens(theme_.appColors());
        grid(static_cast<int>(tokens.size()), 3, 8, [tokens](int index) {
            const auto& [name, color] = tokens[index];
            return new TokenSwatch(name, color, nullptr);
        });
    }

    void typeScale()
    {
        section(QStringLiteral("Type scale"));
        const std::vector<std::pair<QString, AppTextStyle>> styles{
            {QStringLiteral("Display 34"), theme_.appDisplay()},
            {QStringLiteral("Page title 24"), theme_.appPageTitle()},
            {QStringLiteral("Section title 17"), theme_.appSectionTitle()},
            {QStringLiteral("Card title 16"), theme_.appCardTitle()},
            {QStringLiteral("Body 14: regional prices by purchasing power"), theme_.appBody()},
            {QStringLiteral("Body strong 14"), theme_.appBodyStrong()},
            {QStringLiteral("Label 14"), theme_.appLabel()},
            {QStringLiteral("Caption 12: secondary text"), theme_.appCaption()},
            {QStringLiteral("Numeric 14: 1,234.56"), theme_.appNumeric()},
            {QStringLiteral("$12,345.67"), theme_.appNumericLarge()},
            {QStringLiteral("code 12: change-set::2024-05-01T10:00:00.000Z"), theme_.appCode()},
        };
        // Word wrap lets the long sample lines fold at narrow widths instead of widening the page.
        for (const auto& [text, style] : styles) {
            QLabel* label = styledLabel(text, style);
            label->setWordWrap(true);
            layout_->addWidget(label);
        }
    }

    void buttons()
    {
        section(QStringLiteral("Buttons"));
        // Sets the variant property only when one is given; a null variant leaves it unset,
        // showing the default look.
        auto button = [](const QString& text, const char* variant, bool enabled = true) {
            auto* pushButton = new QPushButton(text);
            if (variant != nullptr) {
                pushButton->setProperty("variant", QString::fromLatin1(variant));
            }
            pushButton->setEnabled(enabled);
            return pushButton;
        };
        // Six buttons in 2 columns when compact, 4 when medium and 6 when wide.
        grid(6, 2, 6, [button](int index) -> QWidget* {
            switch (index) {
            case 0:
                return button(QStringLiteral("Apply prices"), "primary");
            case 1:
                return button(QStringLiteral("Review"), "outline");
            case 2:
                return button(QStringLiteral("Skip"), "ghost");
            case 3:
                return button(QStringLiteral("Delete"), "destructive");
            case 4:
                return button(QStringLiteral("Default"), nullptr);
            default:
                return button(QStringLiteral("Disabled"), "primary", false);
            }
        });
        // Only the close button is made without a callback; it is placed last in the row.
        auto* enabled = new AppIconButton(AppIconRole::back, QStringLiteral("Back"), [] {});
        auto* disabled = new AppIconButton(AppIconRole::close, QStringLiteral("Close"));
        auto* search = new AppIconButton(AppIconRole::search, QStringLiteral("Search"), [] {});
        // The theme button shows the icon of the other theme, so it reads as the switch it would
        // make.
        auto* theme = new AppIconButton(theme_.brightness() == AppBrightness::dark ? AppIconRole::themeLight
                                                                                   : AppIconRole::themeDark,
                                        QStringLiteral("Theme"), [] {});
        row({enabled, search, theme, disabled});
    }

    void inputs()
    {
        section(QStringLiteral("Inputs"));
        auto* empty = new QLineEdit;
        empty->setPlaceholderText(QStringLiteral("Search products"));
        auto* filled = new QLineEdit(QStringLiteral("com.example.app"));
        auto* invalid = new QLineEdit(QStringLiteral("-4.99"));
        // The error property marks the field as invalid to whatever styles it.
        invalid->setProperty("error", true);
        auto* disabled = new QLineEdit(QStringLiteral("Disabled"));
        disabled->setEnabled(false);
        auto* spin = new QDoubleSpinBox;
        spin->setRange(0, 1000);
        spin->setValue(9.99);
        spin->setAlignment(Qt::AlignRight);  // numbers line up on the right: no tabular figures in Qt 6.4
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("Purchasing power"), QStringLiteral("Big Mac index")});
        auto* date = new QDateEdit(QDate(2024, 5, 1));
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // Styles the date field's popup calendar the same way as the standalone calendar below.
        applyAppCalendarStyle(*date->calendarWidget());
        const std::vector<QWidget*> fields{empty, filled, invalid, disabled, spin, combo, date};
        // One column when compact, two when medium, three when wide.
        grid(static_cast<int>(fields.size()), 1, 3,
             [fields](int index) { return fields[static_cast<std::size_t>(index)]; });

        auto* calendar = new QCalendarWidget;
        calendar->setSelectedDate(QDate(2024, 5, 14));
        // A minimum date after the start of the month leaves the days before it out of range, so
        // the calendar shows both kinds of day.
        calendar->setMinimumDate(QDate(2024, 5, 3));
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendar->setGridVisible(false);
        calendar->setFixedSize(300, 260);
        applyAppCalendarStyle(*calendar);
        row({calendar});
    }

    void priceSelect()
    {
        section(QStringLiteral("Price select"));
        const std::vector<SearchablePriceOption> options{
            {0.99, QStringLiteral("$0.99"), QStringLiteral("$0.99")},
            {1.99, QStringLiteral("$1.99"), QStringLiteral("$1.99")},
            {9.0, QStringLiteral("US$ 9.00"), QStringLiteral("us$9")},
            {19.99, QStringLiteral("$19.99"), QStringLiteral("$19.99")},
        };
        // Options are captured by reference; the lambda is only called inside this function, while
        // options still exists.
        auto select = [&options](const QVariant& value) {
            auto* widget = new SearchablePriceSelect;
            widget->setOptions(options);
            widget->setTexts(QStringLiteral("Choose a price"), QStringLiteral("No matching price"),
                             QStringLiteral("Search prices"));
            widget->setWidthLimits(200, 320);
            widget->setValue(value);
            return widget;
        };
        // Three states: a value that is in the list, no value, and 4.49, which matches no option.
        const std::vector<QWidget*> selects{select(1.99), select(QVariant()), select(4.49)};
        grid(
            3, 1, 3, [selects](int index) { return selects[static_cast<std::size_t>(index)]; }, Qt::AlignLeft);

        // The model is given the panel as its Qt parent, so it is deleted along with the panel.
        auto panel = [&options](const QString& search) {
            auto* model = new SearchablePriceFilterModel;
            model->setOptions(options);
            auto* open = new SearchablePricePanel(model);
            model->setParent(open);
            open->setTexts(QStringLiteral("Search prices"), QStringLiteral("No matching price"));
            open->searchField()->setText(search);
            open->setFixedWidth(240);
            open->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
            open->setObjectName(QStringLiteral("galleryPricePanel"));
            return open;
        };
        // One search text appears in several of the labels and the other in none, so one panel
        // shows a narrowed list and the other the no-match text.
        const std::vector<QWidget*> panels{panel(QStringLiteral(".99")), panel(QStringLiteral("42"))};
        grid(
            2, 1, 3, [panels](int index) { return panels[static_cast<std::size_t>(index)]; },
            Qt::AlignLeft | Qt::AlignTop);
    }

    void icons()
    {
        section(QStringLiteral("Icons"));
        const QList<AppIconRole>& roles = AppIcon::roles();
        // Columns grow from 4 when compact to 7 when medium and 11 when wide, one sample per role.
        grid(static_cast<int>(roles.size()), 4, 11,
             [&roles](int index) { return new IconSample(roles[index], nullptr); });
    }

    void logos()
    {
        section(QStringLiteral("Store logos"));
        // Two logos at 32 px with text labels, then two at 20 px tinted with theme colours.
        row({new PlatformLogo(PlatformLogoType::apple, 32, {}, QStringLiteral("App Store")),
             new PlatformLogo(PlatformLogoType::google, 32, {}, QStringLiteral("Google Play")),
             new PlatformLogo(PlatformLogoType::apple, 20, theme_.appColors().mutedForeground),
             new PlatformLogo(PlatformLogoType::google, 20, theme_.appColors().primary)});
    }

    void elevation()
    {
        section(QStringLiteral("Elevation"));
        // One column when compact, two when medium, three when wide.
        grid(3, 1, 3, [](int index) -> QWidget* {
            switch (index) {
            case 0:
                return new ElevationSample(AppElevation::flat, QStringLiteral("Flat"), nullptr);
            case 1:
                return new ElevationSample(AppElevation::raised, QStringLiteral("Raised"), nullptr);
            default:
                return new ElevationSample(static_cast<AppElevation>(2), QStringLiteral("Deep"), nullptr);
            }
        });
    }

    void pageStructure()
    {
        section(QStringLiteral("Page frame"));
        auto* frameBody = new AppSurface(
            styledLabel(QStringLiteral("The body: padded, at most 1248 px wide, centred."), theme_.appBody()));
        // The scaffold is not scrollable, so its body takes the height left over after the header
        // and action bar; the fixed 300 px height gives it a known height to fill.
        auto* frame = new AppPageScaffold(
            {.body = frameBody,
             .header = new AppPageHeader({.title = QStringLiteral("Workflows"),
                                          .description = QStringLiteral("A fixed page: the body takes the rest.")},
                                         localization_),
             .stickyActionBar = new AppStickyActionBar(
                 {.primaryAction = appButton(QStringLiteral("Preview"), AppButtonVariant::primary, [] {})}),
             .scrollable = false});
        frame->setFixedHeight(300);
        layout_->addWidget(frame);

        section(QStringLiteral("Page header"));
        layout_->addWidget(new AppPageHeader(
            {.title = QStringLiteral("Dashboard"),
             .description = QStringLiteral("Everything that needs your attention across both stores."),
             .onBack = [] {},
             .actions = {appButton(QStringLiteral("Refresh"), AppButtonVariant::outline, [] {}),
                         appButton(QStringLiteral("Price calculator"), AppButtonVariant::primary, [] {})},
             .badge
             = new AppStatusBadge(QStringLiteral("Synced 2 min ago"), AppIconRole::success, AppStatusTone::success)},
            localization_));
        section(QStringLiteral("Section header and filter bar"));
        // A section header with a leading icon, a subtitle and a trailing badge.
        layout_->addWidget(new AppSectionHeader(
            QStringLiteral("In-app purchases"), new AppIconView(AppIconRole::apps, 20),
            QStringLiteral("Consumables and non-consumables"),
            new AppStatusBadge(QStringLiteral("3 drafts"), AppIconRole::warning, AppStatusTone::warning)));
        auto* platform = new QComboBox;
        platform->addItems({QStringLiteral("All stores"), QStringLiteral("App Store"), QStringLiteral("Google Play")});
        auto* period = new QComboBox;
        period->addItems({QStringLiteral("Last 30 days"), QStringLiteral("Last year")});
        // The filter bar takes the two combo boxes as its filters; the search and clear callbacks
        // do nothing.
        layout_->addWidget(new AppFilterBar({.searchLabel = QStringLiteral("Search changes"),
                                             .summary = QStringLiteral("Showing 24 of 130 changes"),
                                             .onSearchChanged = [](const QString&) {},
                                             .filters = {platform, period},
                                             .clearLabel = QStringLiteral("Clear filters"),
                                             .onClear = [] {}}));
        section(QStringLiteral("Sticky action bar"));
        // fullWidthOnCompact is set, so the bar is shown with its compact-width option turned on.
        layout_->addWidget(new AppStickyActionBar(
            {.primaryAction = appButton(QStringLiteral("Apply prices"), AppButtonVariant::primary, [] {}),
             .secondaryActions = {appButton(QStringLiteral("Export CSV"), AppButtonVariant::outline, [] {}),
                                  appButton(QStringLiteral("Preview"), AppButtonVariant::outline, [] {})},
             .summary = styledLabel(QStringLiteral("12 products, 175 territories"), theme_.appCaption()),
             .fullWidthOnCompact = true}));
    }

    void surfaces()
    {
        section(QStringLiteral("Surfaces and split view"));
        // Called again whenever the grid changes its columns, long after this builder is gone.
        auto surface = [](const QString& text, AppSurfaceVariant variant, bool selected) {
            auto* label = styledLabel(text, AppTheme::instance().appBody());
            label->setWordWrap(true);
            return new AppSurface(label,
                                  {.variant = variant,
                                   .onTap = variant == AppSurfaceVariant::interactive ? [] {} : std::function<void()>(),
                                   .semanticLabel = text,
                                   .selected = selected});
        };
        // Four surfaces in 1, 2 or 4 columns; the last is interactive and selected.
        grid(4, 1, 4, [surface](int index) -> QWidget* {
            switch (index) {
            case 0:
                return surface(QStringLiteral("Flat surface"), AppSurfaceVariant::flat, false);
            case 1:
                return surface(QStringLiteral("Raised surface"), AppSurfaceVariant::raised, false);
            case 2:
                return surface(QStringLiteral("Interactive surface"), AppSurfaceVariant::interactive, false);
            default:
                return surface(QStringLiteral("Selected surface"), AppSurfaceVariant::interactive, true);
            }
        });
        // The split view gets two surfaces of its own, made outside the grid.
        layout_->addWidget(
            new AppSplitView(surface(QStringLiteral("Primary pane: two thirds of a wide page, first when stacked"),
                                     AppSurfaceVariant::flat, false),
                             surface(QStringLiteral("Secondary pane"), AppSurfaceVariant::raised, false)));
    }

    void metrics()
    {
        section(QStringLiteral("Metric tiles in a responsive grid"));
        auto* tiles = new QWidget;
        // AppResponsiveGrid is itself the layout and is installed on tiles. It is asked for 2 to 4
        // columns, tiles at least 168 px wide, and a width-to-height ratio of 1.55.
        auto* gridLayout = new AppResponsiveGrid(
            {.minColumns = 2, .maxColumns = 4, .childAspectRatio = 1.55, .minTileWidth = 168}, tiles);
        // Two tiles have tap callbacks and two do not.
        gridLayout->addWidget(
            new AppMetricTile(QStringLiteral("Apps"), QStringLiteral("12"), AppIconRole::apps, [] {}));
        gridLayout->addWidget(
            new AppMetricTile(QStringLiteral("Products"), QStringLiteral("148"), AppIconRole::preview));
        gridLayout->addWidget(
            new AppMetricTile(QStringLiteral("Drafts"), QStringLiteral("3"), AppIconRole::changes, [] {}));
        gridLayout->addWidget(
            new AppMetricTile(QStringLiteral("Scheduled store changes"), QStringLiteral("7"), AppIconRole::workflows));
        layout_->addWidget(tiles);
    }

    void settings()
    {
        section(QStringLiteral("Settings list"));
        auto* toggle = new AppSwitch;
        toggle->setChecked(true);
        // The first item's tap flips the switch it shows through the captured pointer. The second
        // has no trailing widget, and the third shows a caption label in place of a callback.
        layout_->addWidget(
            new SettingsSection(QStringLiteral("Workflow"),
                                {new SettingsItem(QStringLiteral("Automation on start"),
                                                  QStringLiteral("Runs due rules when the app opens"),
                                                  AppIconRole::workflows, toggle, [toggle] { toggle->toggle(); }),
                                 new SettingsItem(QStringLiteral("Store accounts"), QStringLiteral("2 connected"),
                                                  AppIconRole::apps, nullptr, [] {}),
                                 new SettingsItem(QStringLiteral("Version"), QString(), AppIconRole::info,
                                                  styledLabel(QStringLiteral("0.1.0"), theme_.appCaption()))}));
    }

    void status()
    {
        section(QStringLiteral("Status badges and banners"));
        const std::vector<std::tuple<QString, AppIconRole, AppStatusTone>> badges{
            {QStringLiteral("Draft"), AppIconRole::changes, AppStatusTone::neutral},
            {QStringLiteral("Syncing"), AppIconRole::running, AppStatusTone::info},
            {QStringLiteral("Synced"), AppIconRole::success, AppStatusTone::success},
            {QStringLiteral("Stale"), AppIconRole::warning, AppStatusTone::warning},
            {QStringLiteral("Failed"), AppIconRole::error, AppStatusTone::destructive},
        };
        auto* badgeRow = new QWidget;
        // FlowLayout installs itself on badgeRow and wraps the badges onto new lines as the width
        // shrinks.
        auto* flow = new FlowLayout(badgeRow);
        for (const auto& [label, icon, tone] : badges) {
            flow->addWidget(new AppStatusBadge(label, icon, tone));
        }
        layout_->addWidget(badgeRow);
        // One banner per tone; only the warning banner carries an action button.
        layout_->addWidget(new AppInlineBanner(QStringLiteral("Prices are up to date"),
                                               QStringLiteral("Every territory matches your strategy."),
                                               AppStatusTone::success));
        layout_->addWidget(new AppInlineBanner(
            QStringLiteral("Some countries failed"), QStringLiteral("France and Japan could not be fetched."),
            AppStatusTone::warning, appButton(QStringLiteral("Retry"), AppButtonVariant::outline, [] {})));
        layout_->addWidget(new AppInlineBanner(QStringLiteral("Connection lost"),
                                               QStringLiteral("App Store Connect did not answer."),
                                               AppStatusTone::destructive));
        layout_->addWidget(new AppInlineBanner(QStringLiteral("Tip"), QStringLiteral("Drafts are saved as you type."),
                                               AppStatusTone::info));
    }

    void emptyAndLoading()
    {
        section(QStringLiteral("Empty state and skeleton"));
        layout_->addWidget(
            new AppEmptyState(AppIconRole::apps, QStringLiteral("No apps yet"),
                              QStringLiteral("Connect an App Store or Google Play account to see your apps here."),
                              appButton(QStringLiteral("Connect a store"), AppButtonVariant::primary, [] {}),
                              appButton(QStringLiteral("Learn more"), AppButtonVariant::outline, [] {})));
        auto* skeleton = new AppSkeleton(QStringLiteral("Loading"), 3);
        // The minimum height is pinned to the size hint so the vertical layout cannot squeeze the
        // skeleton's rows.
        skeleton->setMinimumHeight(skeleton->sizeHint().height());
        layout_->addWidget(skeleton);
    }

    void overlays()
    {
        section(QStringLiteral("Dialog, sheet and background operations"));
        auto* dialog = new AppConfirmDialog(QStringLiteral("Delete this draft?"),
                                            QStringLiteral("The typed prices of this product are lost."),
                                            QStringLiteral("Delete"), QStringLiteral("Keep"));
        dialog->setFixedWidth(400);
        auto* sheet = new AppDetailSheet(QStringLiteral("Price change"), QStringLiteral("2024-05-01 · 12 territories"));
        sheet->setBody(styledLabel(QStringLiteral("FRA  4.99 → 5.49  +0.50"), theme_.appNumeric()));
        sheet->setActions({appButton(QStringLiteral("Download"), AppButtonVariant::outline, [] {})});
        sheet->setFixedSize(400, 220);

        // Builds a background operation with an id and a name; each copy below adds its own
        // progress or outcome.
        auto state = [](std::string id, std::string name) {
            ProgressState operation;
            operation.id = std::move(id);
            operation.name = std::move(name);
            operation.isForeground = false;
            return operation;
        };
        // A running operation at step 5 of 12, a completed one, and a completed one with success
        // false and a completion message.
        ProgressState running = state("gallery_running", "Updating App Store prices");
        running.totalSteps = 12;
        running.currentStep = 5;
        running.currentStepDescription = "France";
        ProgressState done = state("gallery_done", "Competitor prices");
        done.isCompleted = true;
        ProgressState failed = state("gallery_failed", "Google Play sync");
        failed.isCompleted = true;
        failed.success = false;
        failed.completionMessage = "rate_limited";
        auto* cards = new QWidget;
        cards->setFixedWidth(360);
        // Stacks the three operation cards with 12 px between them in a column fixed at 360 px
        // wide.
        auto* cardColumn = appColumn(cards, 12);
        for (const ProgressState& operation : {running, done, failed}) {
            cardColumn->addWidget(new OperationCard(operation, localization_, progress_));
        }
        grid(
            3, 1, 3,
            [dialog, sheet, cards](int index) -> QWidget* {
                // Returns the widgets built above instead of new ones: index 0 is the dialog, 1
                // the sheet, anything else the cards.
                return index == 0 ? static_cast<QWidget*>(dialog) : index == 1 ? static_cast<QWidget*>(sheet) : cards;
            },
            Qt::AlignLeft | Qt::AlignTop);
    }

    // The widget being filled; layout_ is installed on it and both are owned by Qt parents, not by
    // the builder.
    QWidget* content_;
    QVBoxLayout* layout_;
    const AppTheme& theme_;
    const Localization& localization_;
    ProgressService& progress_;
};

}  // namespace

// progress_ is built from *clock_ and *sleeper_, so both must exist before it and outlive it.
KitGallery::KitGallery(const Localization& localization, QWidget* parent)
    : QWidget(parent)
    , localization_(localization)
    , clock_(std::make_unique<SystemClock>())
    , sleeper_(std::make_unique<TimerSleeper>())
    , progress_(std::make_unique<ProgressService>(*clock_, *sleeper_))
    , layout_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("kitGallery"));
    setAutoFillBackground(true);
    layout_->setContentsMargins(0, 0, 0, 0);
    // Connected before the first build so every later theme change rebuilds the content.
    connect(&AppTheme::instance(), &AppTheme::themeChanged, this, &KitGallery::rebuild);
    rebuild();
}

KitGallery::~KitGallery() = default;

void KitGallery::rebuild()
{
    // Deleting the old content widget takes with it every widget and the layout the previous
    // builder made.
    delete content_;
    content_ = new QWidget(this);
    // The builder is a temporary that dies at the end of this statement; only the widgets it
    // placed under content_ remain.
    GalleryBuilder(content_, localization_, *progress_).build();
    layout_->addWidget(content_);
}

}  // namespace ferrolin
