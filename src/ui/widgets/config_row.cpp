/*
 * Places a label and its control either in one row or in a column, building a new layout only when
 * the width crosses kSideBySideWidth. The constructor starts side by side; each resize then picks
 * the arrangement for the actual width.
 */
#include "ui/widgets/config_row.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <algorithm>

#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/app_typography.h"

namespace ferrolin {

namespace {

// Side by side, a control that does not stretch is at most this wide (unless it needs more).
constexpr int kControlWidth = 240;

}  // namespace

ConfigRow::ConfigRow(const QString& label, QWidget* control, QWidget* parent)
    : QWidget(parent)
    , label_(styledLabel(label, AppTextRole{&AppTypography::body, tokenColor(&AppColorTokens::mutedForeground), 14}))
    , control_(control)
{
    label_->setWordWrap(true);
    arrange(false);
}

void ConfigRow::resizeEvent(QResizeEvent* event)
{
    arrange(event->size().width() < kSideBySideWidth);
    QWidget::resizeEvent(event);
}

void ConfigRow::arrange(bool stacked)
{
    // arranged_ lets the first call through even though stacked_ already starts as false.
    if (arranged_ && stacked == stacked_) {
        return;
    }
    arranged_ = true;
    stacked_ = stacked;
    // The old layout must go before a new one can be set on this widget. Deleting it leaves the
    // label and control as children, to be added again below.
    delete layout();
    const bool expands = control_->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding;
    if (stacked) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(label_);
        control_->setMaximumWidth(QWIDGETSIZE_MAX);
        column->addWidget(control_);
        return;
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    if (!expands) {
        row->addStretch(1);
        // A control with a minimum width of 300 keeps 300; one with 100 is capped at 240, and the
        // stretch takes the rest of the row.
        control_->setMaximumWidth(std::max(control_->minimumWidth(), kControlWidth));
    }
    row->addWidget(control_, expands ? 1 : 0, Qt::AlignVCenter);
}

}  // namespace ferrolin
