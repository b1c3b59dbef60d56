#pragma once

#include <QWidget>
#include <string>

namespace ferrolin {

// The strategy's mark at 20 px: drawn marks for the indices that have a brand, an outline icon
// for the rest (primary when selected, muted otherwise).
class StrategyIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 20;

    StrategyIcon(std::string key, bool selected, QWidget* parent = nullptr);

    [[nodiscard]] const std::string& key() const { return key_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string key_;
    bool selected_;
};

}  // namespace ferrolin
