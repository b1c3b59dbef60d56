#pragma once

#include <QWidget>

#include "ui/design_system/app_kit_widgets.h"

namespace ferrolin {

// A paragraph of at most two lines; what does not fit ends the second line in an ellipsis.
class TwoLineText : public QWidget {
    Q_OBJECT
public:
    TwoLineText(const QString& text, AppTextRole role, Qt::Alignment alignment, QWidget* parent = nullptr);

    [[nodiscard]] QString text() const { return text_; }
    // The lines as shown at the current width.
    [[nodiscard]] QStringList shownLines() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QStringList linesFor(int width) const;
    [[nodiscard]] QFont textFont() const;

    QString text_;
    AppTextRole role_;
    Qt::Alignment alignment_;
};

}  // namespace ferrolin
