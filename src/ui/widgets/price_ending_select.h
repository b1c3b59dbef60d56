#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;

namespace ferrolin {

// The select of the preferred price ending that every pricing screen offers (the editor's rules,
// the introductory offer, the bulk workspace and the price preview): a first row for no
// preference, then the endings of kPriceEndings as ".99". Each row's data is the ending's key
// ("any", "0.99"). An ending it does not offer shows the first row.
class PriceEndingSelect : public QWidget {
    Q_OBJECT
public:
    // `noneLabel` is the first row's text, as the screen words it; `onChanged` hears the user's
    // choices only.
    PriceEndingSelect(const QString& noneLabel, std::function<void(std::optional<double>)> onChanged,
                      QWidget* parent = nullptr);

    void setValue(std::optional<double> ending);
    [[nodiscard]] QComboBox* select() const { return select_; }

private:
    QComboBox* select_;
};

}  // namespace ferrolin
