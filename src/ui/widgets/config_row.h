#pragma once

#include <QWidget>

class QLabel;

namespace ferrolin {

// A muted label and its control: side by side from 360 px on, else the label above a control
// stretched to the full width.
class ConfigRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 360;

    ConfigRow(const QString& label, QWidget* control, QWidget* parent = nullptr);

    [[nodiscard]] bool isStacked() const { return stacked_; }
    [[nodiscard]] QWidget* control() const { return control_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool stacked);

    QLabel* label_;
    QWidget* control_;
    bool stacked_ = false;
    bool arranged_ = false;
};

}  // namespace ferrolin
