#include "ui/pricing_editor/draft_banner.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "logic/pricing_editor/editor_restore_plan.h"
#include "models/pricing_draft.h"
#include "ui/design_system/app_kit_widgets.h"
#include "utils/localization.h"

namespace ferrolin {

namespace {

const QString kContinueName = QStringLiteral("draftBannerContinue");
const QString kDiscardName = QStringLiteral("draftBannerDiscard");

QWidget* draftActions(const Localization& texts, std::function<void()> onContinue, std::function<void()> onDiscard)
{
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QPushButton* resume = appButton(texts.tr(LocalizationKeys::featureUxPricingContinueDraft),
                                    AppButtonVariant::primary, std::move(onContinue));
    resume->setObjectName(kContinueName);
    QPushButton* discard = appButton(texts.tr(LocalizationKeys::featureUxPricingDiscardDraft),
                                     AppButtonVariant::outline, std::move(onDiscard));
    discard->setObjectName(kDiscardName);
    row->addWidget(resume);
    row->addWidget(discard);
    return actions;
}

}  // namespace

DraftBanner::DraftBanner(const PricingDraft& draft, const std::vector<CustomStrategy>& customStrategies,
                         const Localization& localization, std::function<void()> onContinue,
                         std::function<void()> onDiscard, QWidget* parent)
    : AppInlineBanner(localization.trText(draftBannerTitle()),
                      localization.trText(draftBannerSummary(draft, customStrategies, localization.messageTranslator(),
                                                             localization.locale().toStdString())),
                      AppStatusTone::warning, draftActions(localization, std::move(onContinue), std::move(onDiscard)),
                      parent)
    , continue_(findChild<QPushButton*>(kContinueName))
    , discard_(findChild<QPushButton*>(kDiscardName))
{
    setObjectName(QStringLiteral("pricingDraftBanner"));
}

void DraftBanner::setBusy(bool busy)
{
    continue_->setEnabled(!busy);
    discard_->setEnabled(!busy);
}

}  // namespace ferrolin
