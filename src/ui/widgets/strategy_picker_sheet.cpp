/*
 * Builds and shows the strategy picker as a detail sheet and turns the tapped tile into the chosen
 * key. showStrategyPickerSheet computes the choices and subtitles up front, then passes the sheet
 * a builder. The builder lays out a standard section, a custom header before the first custom
 * choice, and one tile per choice. Tapping a tile closes the sheet with the key as a QVariant,
 * while the close button dismisses it without one. openStrategyPickerSheet runs the same flow as a
 * spawned task that calls back only with a key, and shownStrategyPickerSheet finds an open picker
 * by its list's object name.
 */
#include "ui/widgets/strategy_picker_sheet.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <utility>

#include "logic/pricing_strategies/strategy_picker_choices.h"
#include "services/support/task_helpers.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_surface.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/widgets/strategy_icon.h"
#include "ui/widgets/view_helpers.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

// Object name of the list inside the sheet; shownStrategyPickerSheet uses it to tell the picker
// from other overlays.
const char* const kPickerName = "strategyPicker";

QWidget* pickerSectionHeader(const QString& title, const std::optional<QString>& subtitle)
{
    auto* header = new QWidget;
    auto* column = appColumn(header, 2);
    // The title is upper-cased and spaced 1.2 px apart; a subtitle line is added only when one is
    // given, and it wraps.
    QLabel* titleLabel = styledLabel(
        title.toUpper(),
        AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground), 11, QFont::Bold});
    QFont font = titleLabel->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    titleLabel->setFont(font);
    column->addWidget(titleLabel);
    if (subtitle) {
        QLabel* line = styledLabel(*subtitle,
                                   AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)});
        line->setWordWrap(true);
        column->addWidget(line);
    }
    return header;
}

// The round marker at the end of a tile: an empty ring, or filled with a check when chosen.
class SelectionMarker : public QWidget {
public:
    explicit SelectionMarker(bool selected)
        : selected_(selected)
    {
        setFixedSize(18, 18);
        // The name tells tests whether a tile is the chosen one.
        setObjectName(selected ? QStringLiteral("strategyChosen") : QStringLiteral("strategyNotChosen"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppColorTokens& tokens = AppTheme::instance().appColors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (!selected_) {
            painter.setPen(QPen(tokens.borderStrong, 1.5));
            painter.drawEllipse(ring);
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(tokens.primary);
        painter.drawEllipse(ring);
        // The check sits 3 px inside the 16 px ring, so it gets a 10 px box.
        AppIcon::paint(painter, ring.adjusted(3, 3, -3, -3), AppIconRole::check, tokens.primaryForeground);
    }

private:
    bool selected_;
};

QWidget* pickerTile(const StrategyPickerChoice& choice, bool selected, const Localization& localization,
                    AppDetailSheet& sheet)
{
    auto* content = new QWidget;
    auto* row = appRow(content, 12);
    row->addWidget(new StrategyIcon(choice.key, selected), 0, Qt::AlignVCenter);
    auto* texts = new QWidget;
    auto* column = appColumn(texts, 2);
    column->addWidget(
        styledLabel(qt(choice.label), AppTextRole{selected ? &AppTypography::bodyStrong : &AppTypography::body}));
    // The coverage line and the badge each appear only when the choice has one; the badge turns to
    // the info tone on the selected tile.
    if (choice.coverage) {
        column->addWidget(
            styledLabel(localization.trText(*choice.coverage),
                        AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)}));
    }
    row->addWidget(texts, 1);
    if (choice.badge) {
        auto* badge = new AppStatusBadge(localization.trText(*choice.badge), AppIconRole::apps,
                                         selected ? AppStatusTone::info : AppStatusTone::neutral);
        badge->setObjectName(QStringLiteral("strategyBadge"));
        row->addWidget(badge, 0, Qt::AlignVCenter);
    }
    row->addWidget(new SelectionMarker(selected), 0, Qt::AlignVCenter);
    const QString key = qt(choice.key);
    // The tap handler holds the sheet by reference, as the tile lives inside it. It closes the
    // sheet with the key as a QVariant, which showStrategyPickerSheet reads back with toString.
    auto* tile = new AppSurface(content,
                                {.variant = AppSurfaceVariant::interactive,
                                 .padding = QMargins(14, 10, 14, 10),
                                 .onTap = [&sheet, key] { sheet.close(QVariant(key)); },
                                 .semanticLabel = qt(choice.label),
                                 .selected = selected});
    tile->setObjectName(QStringLiteral("strategyOption:") + key);
    return tile;
}

}  // namespace

QCoro::Task<std::optional<std::string>> showStrategyPickerSheet(QWidget* context, const Localization& localization,
                                                                StrategyPickerRequest request)
{
    const QPointer<QWidget> alive(context);
    const MessageTranslator translate = localization.messageTranslator();
    // Null when the request has no coverage; strategyPickerChoices and standardSectionCoverage
    // both take the pointer.
    const StrategyCoverageSnapshot* coverage = request.coverage ? &*request.coverage : nullptr;
    const std::vector<StrategyPickerChoice> choices = strategyPickerChoices(
        request.customStrategies, coverage, request.coverageLoading, translate, request.platform);
    std::optional<QString> standardSubtitle;
    if (const std::optional<UserText> line
        = standardSectionCoverage(coverage, request.coverageLoading, request.platform)) {
        standardSubtitle = localization.trText(*line);
    }
    const StrategyPickerWords words = strategyPickerWords(request.platform);
    const QString customSubtitle = localization.trText(words.customCoverage);
    const std::string selectedKey = request.selectedKey;
    // Held as a pointer so the builder can copy it; the Localization must outlive the sheet.
    const Localization* texts = &localization;
    // The builder, the texts and the actions are named locals: temporaries inside a co_await
    // expression are not destroyed reliably by the compiler in use.
    const AppSheetBodyBuilder builder
        = [choices, standardSubtitle, customSubtitle, selectedKey, texts](AppDetailSheet& sheet) -> QWidget* {
        auto* list = new QWidget;
        list->setObjectName(QString::fromLatin1(kPickerName));
        auto* column = appColumn(list, 8);
        column->addWidget(
            pickerSectionHeader(texts->tr(LocalizationKeys::bulkPricingTitlesStandardStrategies), standardSubtitle));
        bool customShown = false;
        for (const StrategyPickerChoice& choice : choices) {
            // The custom header is added once, before the first choice with isCustom; with no
            // custom choices it never appears.
            if (choice.isCustom && !customShown) {
                customShown = true;
                column->addSpacing(16);
                column->addWidget(pickerSectionHeader(texts->tr(LocalizationKeys::bulkPricingTitlesCustomStrategies),
                                                      customSubtitle));
            }
            // A tile counts as selected only when its key equals selectedKey exactly.
            column->addWidget(pickerTile(choice, choice.key == selectedKey, *texts, sheet));
        }
        column->addStretch(1);
        return list;
    };
    const QString sheetTitle
        = request.title.isEmpty() ? localization.tr(LocalizationKeys::pricingSelectStrategyTitle) : request.title;
    const QString description = localization.trText(words.description);
    // Made without an action because the sheet doesn't exist yet; on click it looks up the sheet
    // that contains it.
    QPushButton* closeButton = appButton(localization.tr(LocalizationKeys::commonClose), AppButtonVariant::ghost, {});
    closeButton->setObjectName(QStringLiteral("strategyPickerClose"));
    closeButton->setEnabled(true);
    QObject::connect(closeButton, &QPushButton::clicked, closeButton, [closeButton] {
        if (AppDetailSheet* sheet = AppDetailSheet::containing(closeButton)) {
            sheet->dismiss();
        }
    });
    // Tracks the button, so the delete below never touches one the sheet has already destroyed.
    const QPointer<QPushButton> closeGuard(closeButton);
    const std::vector<QWidget*> actions{closeButton};
    const std::optional<QVariant> chosen
        = co_await showAppDetailSheet(context, sheetTitle, description, builder, actions);
    // An answered sheet (tests) is never shown and leaves the button without a parent.
    if (closeGuard && closeGuard->parent() == nullptr) {
        delete closeGuard.data();
    }
    // A gone context, a dismissed sheet or an invalid value all yield no key, even when a tile was
    // tapped.
    if (alive.isNull() || !chosen || !chosen->isValid()) {
        co_return std::nullopt;
    }
    co_return chosen->toString().toStdString();
}

namespace {

// The host is held by QPointer, so the callback is skipped when the host is destroyed while the
// sheet is open; an empty callback is skipped as well.
QCoro::Task<> pickStrategy(QPointer<QWidget> host, const Localization* localization, StrategyPickerRequest request,
                           std::function<void(const std::string&)> chosen)
{
    QCoro::Task<std::optional<std::string>> picking = showStrategyPickerSheet(host, *localization, std::move(request));
    const std::optional<std::string> key = co_await std::move(picking);
    if (host.isNull() || !key || !chosen) {
        co_return;
    }
    chosen(*key);
}

}  // namespace

void openStrategyPickerSheet(QWidget* host, const Localization& localization, StrategyPickerRequest request,
                             std::function<void(const std::string&)> chosen, std::string errorContext)
{
    // Returns before anything is picked; the key arrives only through chosen, and the task is
    // handed to spawn with errorContext.
    spawn(host, pickStrategy(host, &localization, std::move(request), std::move(chosen)), std::move(errorContext));
}

AppDetailSheet* shownStrategyPickerSheet(QWidget* context)
{
    AppOverlayHost* host = AppOverlayHost::of(context);
    if (host == nullptr) {
        return nullptr;
    }
    // A closed sheet slides out before it goes: only an open one counts.
    const std::vector<QWidget*> overlays = host->overlays();
    // Walks from the last overlay to the first and returns the first visible one that holds the
    // picker list and a sheet that isn't closing.
    for (auto overlay = overlays.rbegin(); overlay != overlays.rend(); ++overlay) {
        if (!(*overlay)->isVisible() || (*overlay)->findChild<QWidget*>(QString::fromLatin1(kPickerName)) == nullptr) {
            continue;
        }
        if (auto* sheet = (*overlay)->findChild<AppDetailSheet*>(); sheet != nullptr && !sheet->isClosing()) {
            return sheet;
        }
    }
    return nullptr;
}

}  // namespace ferrolin
