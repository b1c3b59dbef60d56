#include "ui/widgets/length_limit_hint.h"

#include <QLineEdit>

#include "ui/design_system/app_kit_widgets.h"
#include "utils/localization.h"

namespace ferrolin {

LengthLimitHint::LengthLimitHint(QLineEdit& input, int maxLength, const Localization& localization, QWidget* parent)
    : QLabel(localization.tr(LocalizationKeys::commonMaxLengthReached), parent)
{
    setObjectName(QStringLiteral("length-limit-hint"));
    setWordWrap(true);
    applyTextRole(*this, AppTextRole{.style = &AppTypography::caption});
    input.setMaxLength(maxLength);
    connect(&input, &QLineEdit::textChanged, this,
            [this, maxLength](const QString& text) { setVisible(text.size() >= maxLength); });
    // Not shown here: a label without a parent yet would open as a window of its own.
    if (input.text().size() < maxLength) {
        hide();
    }
}

}  // namespace ferrolin
