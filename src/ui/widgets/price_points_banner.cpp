/*
 * Keeps at most one inline banner in a margin-free column. It rebuilds or updates the banner when
 * the ladder controller changes, the page's applicability flips, or the language changes. render()
 * derives the texts from the controller's status. build() replaces the banner and records its
 * texts in shown_, and drop() removes it and clears every pointer.
 */
#include "ui/widgets/price_points_banner.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "logic/price_points/price_point_texts.h"
#include "state/price_points/price_point_ladders_controller.h"
#include "state/watch.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "utils/localization.h"

namespace ferrolin {

PricePointsBanner::PricePointsBanner(PricePointLaddersController& ladders, const Localization& localization,
                                     QWidget* parent)
    : QWidget(parent)
    , ladders_(ladders)
    , localization_(localization)
{
    setObjectName(QStringLiteral("pricePointsBanner"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // watch() renders again after each controller change; the direct call sets the first state,
    // hiding the widget if nothing applies.
    watch(ladders_, this, [this] { render(); });
    render();
}

PricePointsBanner::~PricePointsBanner() = default;

void PricePointsBanner::setAppliesToPage(bool applies)
{
    if (applies != applies_) {
        applies_ = applies;
        render();
    }
}

void PricePointsBanner::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Clearing shown_ sends render() down the build path, so the title and the button are
    // translated again along with the message. With no banner shown there is nothing to translate.
    if (event->type() == QEvent::LanguageChange && shown_ != nullptr) {
        shown_.reset();
        render();
    }
}

void PricePointsBanner::render()
{
    const PricePointsBannerTexts texts = pricePointsBanner(ladders_.status());
    if (!applies_ || !texts.shown) {
        // Not applying to the page and having no texts to show are treated alike: the banner goes
        // and the widget hides.
        drop();
        hide();
        return;
    }
    // The same message key and the same action mean the same layout, so only the text with its new
    // counts changes. Another key, or the read button appearing or going, rebuilds the banner.
    if (shown_ != nullptr && shown_->message.key == texts.message.key && shown_->action == texts.action) {
        // A running read moves its counts only: the banner stays and is not announced again.
        const QString message = localization_.trText(texts.message);
        if (auto* label = banner_->findChild<QLabel*>(QStringLiteral("bannerMessage")); label != nullptr) {
            label->setText(message);
        }
        banner_->setAccessibleDescription(message);
        *shown_ = texts;
    } else {
        build(texts);
    }
    // The widget is shown only once it has a parent, because a widget without one would open as a
    // window of its own.
    if (isHidden() && parentWidget() != nullptr) {
        show();
    }
}

void PricePointsBanner::drop()
{
    // Later: the change may come from a click on the banner's own button.
    if (banner_ != nullptr) {
        banner_->hide();
        banner_->deleteLater();
    }
    // The pointers are cleared at once although deletion waits, so banner() and readButton()
    // report null straight away.
    banner_ = nullptr;
    read_ = nullptr;
    shown_.reset();
}

void PricePointsBanner::build(const PricePointsBannerTexts& texts)
{
    drop();
    if (texts.action) {
        read_
            = appButton(localization_.trText(*texts.action), AppButtonVariant::primary, [this] { ladders_.readNow(); });
        read_->setObjectName(QStringLiteral("pricePointsBannerRead"));
    }
    banner_ = new AppInlineBanner(localization_.trText(texts.title), localization_.trText(texts.message),
                                  texts.warning ? AppStatusTone::warning : AppStatusTone::info, read_);
    layout()->addWidget(banner_);
    shown_ = std::make_unique<PricePointsBannerTexts>(texts);
}

}  // namespace ferrolin
