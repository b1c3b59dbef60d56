#include "ui/widgets/length_limit_hint.h"

#include <QLineEdit>
#include <QPointer>

#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_text_limit.h"
#include "utils/localization.h"

namespace ferrolin {

LengthLimitHint::LengthLimitHint(QLineEdit& input, int maxLength, const Localization& localization, QWidget* parent)
    : QLabel(localization.tr(LocalizationKeys::commonMaxLengthReached), parent)
{
    setObjectName(QStringLiteral("length-limit-hint"));
    setWordWrap(true);
    applyTextRole(*this, AppTextRole{.style = &AppTypography::caption});
    // A cut can leave the text a unit short of the limit (a character that takes two would not
    // fit whole): the line shows after it all the same.
    QPointer<LengthLimitHint> self(this);
    input.setValidator(new AppTextLengthValidator(
        maxLength,
        [self] {
            if (self) {
                self->cut_ = true;
            }
        },
        this));
    connect(&input, &QLineEdit::textChanged, this, [this, maxLength](const QString& text) {
        setVisible(cut_ || text.size() >= maxLength);
        cut_ = false;
    });
    // Not shown here: a label without a parent yet would open as a window of its own.
    if (input.text().size() < maxLength) {
        hide();
    }
}

}  // namespace ferrolin
