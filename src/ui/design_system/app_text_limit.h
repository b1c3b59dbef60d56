#pragma once

#include <QString>
#include <QValidator>
#include <functional>

class QLineEdit;

namespace ferrolin {

// The longest start of `text` of at most `maxLength` UTF-16 units that ends between two
// characters as the user sees them (grapheme clusters): never inside a surrogate pair, an emoji
// sequence or a letter with its marks.
[[nodiscard]] QString cutAtCharacterBoundary(const QString& text, int maxLength);

// Keeps a field's text at most `maxLength` UTF-16 units long, however it arrives (typed, pasted,
// dropped, set): of a longer text, what ends at the cursor (what was just put in) is cut with
// cutAtCharacterBoundary(), the text after the cursor staying, and `onCut` is called. Used
// instead of QLineEdit::setMaxLength, which cuts between the two halves of a surrogate pair.
class AppTextLengthValidator : public QValidator {
    Q_OBJECT
public:
    AppTextLengthValidator(int maxLength, std::function<void()> onCut, QObject* parent = nullptr);

    [[nodiscard]] int maxLength() const { return maxLength_; }
    State validate(QString& input, int& position) const override;

private:
    int maxLength_;
    std::function<void()> onCut_;
};

// Limits the field's text to `maxLength` (see AppTextLengthValidator) and, when a text given to
// it is cut, shows `cutHint` for a few seconds just under the field, over whatever is there (a
// search field has no line of its own for it). The hint goes at the field's next edit.
void limitTextLength(QLineEdit& field, int maxLength, const QString& cutHint);

// The hint limitTextLength() shows for the field, or null while none is shown.
[[nodiscard]] QWidget* shownLengthHint(const QLineEdit& field);

}  // namespace ferrolin
