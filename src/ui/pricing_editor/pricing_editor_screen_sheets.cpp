// The sheets and dialogs with which PricingEditorScreen answers its controller's waits: the
// price-point sheet, the Google price dialog and the price explanation.

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "foundation/locale_format.h"
#include "logic/pricing_editor/pricing_editor_formatters.h"
#include "services/support/completer.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_icon.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"
#include "ui/pricing_editor/pricing_editor_screen.h"
#include "ui/pricing_editor/pricing_editor_widgets.h"
#include "ui/screen_action.h"
#include "ui/widgets/view_helpers.h"
#include "utils/currency_format.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

constexpr int kDialogWidth = 360;

}  // namespace

// Copies what it needs from the request before suspending, shows the price-point sheet and resumes
// with the chosen point id.
QCoro::Task<std::optional<std::string>> PricingEditorScreen::pickPricePoint(PricePointSheetRequest request)
{
    // Checked after resuming, because the screen may be destroyed while the sheet is open.
    const QPointer<PricingEditorScreen> self(this);
    const QString currency = qt(request.currencyCode);
    const std::vector<ApplePricePoint> ladder = request.ladder;
    const std::optional<std::string> preselected = request.preselectedPointId;
    // The builder and the texts are named locals: temporaries inside a co_await expression are
    // not destroyed reliably by the compiler in use.
    const QString title = context_.localization.tr(LocalizationKeys::featureUxPreviewSelectPrice);
    const QString searchLabel = context_.localization.trKey(QStringLiteral("pricing.search_price_points"));
    const AppSheetBodyBuilder builder
        = [currency, ladder, preselected, searchLabel](AppDetailSheet& sheet) -> QWidget* {
        auto* picker = new PricePointPicker(currency, ladder, preselected, searchLabel);
        // Choosing a point closes the sheet with the point's id as its result; the picker is the
        // context object, so the connection ends with it.
        QObject::connect(picker, &PricePointPicker::chosen, picker,
                         [&sheet](const QString& pointId) { sheet.close(pointId); });
        return picker;
    };
    const std::optional<QVariant> chosen = co_await showAppDetailSheet(this, title, currency, builder);
    // Returns nullopt when the sheet was dismissed, returned an invalid value or outlived the
    // screen.
    if (!self || !chosen || !chosen->isValid()) {
        co_return std::nullopt;
    }
    co_return chosen->toString().toStdString();
}

// Shows the Google price dialog in the page's overlay host and resolves with the entered price, or
// nullopt when there is no host or the dialog is dismissed.
QCoro::Task<std::optional<double>> PricingEditorScreen::editGooglePrice(GooglePriceDialogRequest request)
{
    AppOverlayHost* host = AppOverlayHost::of(this);
    if (host == nullptr) {
        co_return std::nullopt;
    }
    auto* barrier = new AppModalBarrier(context_.localization.tr(LocalizationKeys::cancel));
    auto* dialog = new GooglePriceDialog(request, context_.localization, barrier);
    barrier->setPanel(dialog);
    // The result is completed from three paths: a chosen price, a dismissal (nullopt), and the
    // barrier's destruction (nullopt).
    const Completer<std::optional<double>> result;
    // Closing completes the result, then hides the barrier and defers its deletion so it is not
    // deleted inside its own signal.
    auto close = [result, barrier](std::optional<double> price) {
        result.complete(price);
        barrier->hide();
        barrier->deleteLater();
    };
    connect(dialog, &GooglePriceDialog::chosen, barrier, close);
    connect(barrier, &AppModalBarrier::dismissed, barrier, [close] { close(std::nullopt); });
    connect(barrier, &QObject::destroyed, [result] { result.complete(std::nullopt); });
    connect(barrier, &AppModalBarrier::resized, dialog, [barrier, dialog] {
        // The dialog is capped at 360 pixels, keeps 16 pixels of margin on each side, and is
        // centred; a 300-pixel barrier gives 268, and a 500-pixel one gives 360.
        const int width = std::min(kDialogWidth, std::max(0, barrier->width() - 32));
        const int height = std::min(dialog->sizeHint().height(), barrier->height());
        dialog->setGeometry((barrier->width() - width) / 2, (barrier->height() - height) / 2, width, height);
    });
    host->add(barrier);
    // Focus and selection are set after the barrier is added, so typing replaces the current
    // price.
    dialog->field()->setFocus(Qt::OtherFocusReason);
    dialog->field()->selectAll();
    co_return co_await result.result();
}

// The sheet content is built synchronously, then shown in a spawned task so this call returns at
// once.
void PricingEditorScreen::showExplanation(const ExplanationSheetRequest& request)
{
    ExplanationSheet sheet = buildExplanationSheet(request.explanation, request.currentStorePrice, request.currencyCode,
                                                   context_.localization.messageTranslator(), formatLocale());
    spawn(this, presentExplanation(std::move(sheet)), "Explanation sheet");
}

QCoro::Task<> PricingEditorScreen::presentExplanation(ExplanationSheet sheet)
{
    // Moved into a const local that the builder captures by value, so the builder keeps its own
    // data when the sheet builds its body.
    const ExplanationSheet shown = std::move(sheet);
    const QString title = qt(shown.title);
    const QString summary = qt(shown.summary);
    const AppSheetBodyBuilder builder = [shown](AppDetailSheet&) -> QWidget* {
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("explanationSheet"));
        QVBoxLayout* column = appColumn(body, 12);
        column->addWidget(new AppStatusBadge(qt(shown.completenessLabel),
                                             shown.complete ? AppIconRole::success : AppIconRole::warning,
                                             shown.complete ? AppStatusTone::success : AppStatusTone::warning),
                          0, Qt::AlignLeft);
        // Steps are numbered from 1 in the order the explanation lists them.
        int number = 1;
        for (const ExplanationStep& step : shown.steps) {
            auto* line = new QWidget;
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(styledLabel(QString::number(number++) + QStringLiteral(". ") + qt(step.label),
                                       AppTextRole{&AppTypography::body}),
                           1);
            QLabel* value = styledLabel(qt(step.value), AppTextRole{&AppTypography::numeric});
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(value);
            column->addWidget(line);
        }
        // The data-year caption is added only when there is text for it.
        if (!shown.dataYearCaption.empty()) {
            column->addWidget(
                styledLabel(qt(shown.dataYearCaption),
                            AppTextRole{&AppTypography::caption, tokenColor(&AppColorTokens::mutedForeground)}));
        }
        column->addStretch(1);
        return body;
    };
    // The sheet's result is not used; the coroutine only waits for the sheet to close.
    co_await showAppDetailSheet(this, title, summary, builder);
}

}  // namespace ferrolin
