#include "ui/design_system/app_text_limit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>

#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_theme.h"

namespace ferrolin {
namespace {

constexpr int kHintShownMs = 4000;
const QString kTextLimitName = QStringLiteral("ferrolin-text-limit");

// The hint floats in the field's window, so that no layout has to make room for it.
class FloatingLengthHint : public QLabel {
public:
    FloatingLengthHint(const QString& text, QLineEdit& field)
        : QLabel(text, field.window())
        , field_(&field)
    {
        setObjectName(QStringLiteral("length-cut-hint"));
        setWordWrap(true);
        setMargin(6);
        applyTextRole(*this, AppTextRole{.style = &AppTypography::caption});
        const AppColorTokens& colors = AppTheme::instance().appColors();
        setStyleSheet(QStringLiteral("QLabel#length-cut-hint { background-color: %1; border: 1px solid %2; "
                                     "border-radius: 6px; }")
                          .arg(colors.surfaceElevated.name(), colors.border.name()));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        place();
    }

    void place()
    {
        if (!field_) {
            return;
        }
        const int width = std::max(field_->width(), 160);
        setFixedWidth(width);
        adjustSize();
        QPoint at = field_->mapTo(parentWidget(), QPoint(0, field_->height() + 2));
        if (field_->layoutDirection() == Qt::RightToLeft) {
            at.rx() += field_->width() - width;
        }
        move(at);
        raise();
    }

private:
    QPointer<QLineEdit> field_;
};

// Owned by the field: shows the hint after a cut and takes it away at the next edit.
class TextLimit : public QObject {
public:
    TextLimit(QLineEdit& field, QString cutHint)
        : QObject(&field)
        , field_(&field)
        , cutHint_(std::move(cutHint))
    {
        setObjectName(kTextLimitName);
        // Emitted after the validator's cut of the same edit, before the hint of that cut shows.
        connect(&field, &QLineEdit::textEdited, this, [this] { delete hint_.data(); });
    }

    // Called while the field takes the cut text in: the hint shows once that is done.
    void cut()
    {
        QTimer::singleShot(0, this, [this] {
            delete hint_.data();
            if (!field_ || !field_->isVisible()) {
                return;
            }
            hint_ = new FloatingLengthHint(cutHint_, *field_);
            hint_->show();
            announceLiveRegion(hint_);
            QTimer::singleShot(kHintShownMs, hint_.data(), &QObject::deleteLater);
        });
    }

    [[nodiscard]] QWidget* shownHint() const { return hint_ && hint_->isVisible() ? hint_.data() : nullptr; }

private:
    QPointer<QLineEdit> field_;
    QString cutHint_;
    QPointer<FloatingLengthHint> hint_;
};

}  // namespace

QString cutAtCharacterBoundary(const QString& text, int maxLength)
{
    if (text.size() <= maxLength) {
        return text;
    }
    if (maxLength <= 0) {
        return {};
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(maxLength);
    qsizetype end = maxLength;
    if (!graphemes.isAtBoundary()) {
        end = std::max<qsizetype>(graphemes.toPreviousBoundary(), 0);
    }
    return text.left(end);
}

AppTextLengthValidator::AppTextLengthValidator(int maxLength, std::function<void()> onCut, QObject* parent)
    : QValidator(parent)
    , maxLength_(maxLength)
    , onCut_(std::move(onCut))
{ }

QValidator::State AppTextLengthValidator::validate(QString& input, int& position) const
{
    if (input.size() > maxLength_) {
        // What was just typed or pasted ends at the cursor: that is what gives way, and the text
        // after it stays.
        const qsizetype excess = input.size() - maxLength_;
        if (position >= excess && position <= input.size()) {
            const QString head = cutAtCharacterBoundary(input.left(position), static_cast<int>(position - excess));
            input = head + input.mid(position);
            position = static_cast<int>(head.size());
        } else {
            input = cutAtCharacterBoundary(input, maxLength_);
            position = std::min(position, static_cast<int>(input.size()));
        }
        if (onCut_) {
            onCut_();
        }
    }
    return Acceptable;
}

void limitTextLength(QLineEdit& field, int maxLength, const QString& cutHint)
{
    auto* limit = new TextLimit(field, cutHint);
    field.setValidator(new AppTextLengthValidator(
        maxLength, [limit] { limit->cut(); }, limit));
}

QWidget* shownLengthHint(const QLineEdit& field)
{
    // Found by name: the class has no meta-object of its own to be cast by.
    const auto* limit
        = static_cast<const TextLimit*>(field.findChild<QObject*>(kTextLimitName, Qt::FindDirectChildrenOnly));
    return limit != nullptr ? limit->shownHint() : nullptr;
}

}  // namespace ferrolin
