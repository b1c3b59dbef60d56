#pragma once

#include <QLabel>

class QLineEdit;

namespace ferrolin {

class Localization;

// The line under a text input that says its maximum length is reached. It gives the input that
// maximum, so typed or pasted text beyond it is cut off at the last whole character that fits
// (AppTextLengthValidator), and shows while the text is that long or after it was cut.
class LengthLimitHint : public QLabel {
    Q_OBJECT
public:
    // The localization outlives the hint; the input is watched for as long as both exist.
    LengthLimitHint(QLineEdit& input, int maxLength, const Localization& localization, QWidget* parent = nullptr);

private:
    bool cut_ = false;  // the change under way was cut
};

}  // namespace ferrolin
