#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "ui/widgets/searchable_price_filter_model.h"

class QLabel;
class QLineEdit;
class QListView;
class QFrame;

namespace ferrolin {

// The open part of the select: a search field over the shown options, or the empty text when
// none matches. A widget of its own so that it can be shown in place (the gallery) as well as in
// the popup.
class SearchablePricePanel : public QWidget {
    Q_OBJECT
public:
    SearchablePricePanel(SearchablePriceFilterModel* model, QWidget* parent = nullptr);

    void setTexts(const QString& searchPlaceholder, const QString& emptyText);
    [[nodiscard]] QLineEdit* searchField() const { return search_; }
    [[nodiscard]] QListView* list() const { return list_; }
    [[nodiscard]] QLabel* emptyLabel() const { return empty_; }

signals:
    void chosen(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showMatches();

    SearchablePriceFilterModel* model_;
    QLineEdit* search_;
    QListView* list_;
    QLabel* empty_;
    QWidget* emptyBox_ = nullptr;
};

// A closed field that shows the chosen option and opens a searchable list of options. Values are
// QVariants compared with ==; SearchablePriceSelectOf<T> below gives a typed face. The texts
// (placeholder, empty text, search placeholder, accessible name) are the caller's translations.
class SearchablePriceSelect : public QWidget {
    Q_OBJECT
public:
    explicit SearchablePriceSelect(QWidget* parent = nullptr);

    void setOptions(std::vector<SearchablePriceOption> options);
    // A value from outside: shows it and starts a fresh search. An invalid QVariant means none.
    void setValue(const QVariant& value);
    [[nodiscard]] QVariant value() const { return value_; }
    void setTexts(const QString& placeholder, const QString& emptyText, const QString& searchPlaceholder);
    void setWidthLimits(std::optional<int> minWidth, std::optional<int> maxWidth);

    // The placeholder while no value is set, else the label of the first option with that value,
    // else the value's own text.
    [[nodiscard]] QString displayText() const;
    [[nodiscard]] SearchablePriceFilterModel* model() const { return model_; }

    // What picking from the list does: a value is taken and reported; no value (a cleared
    // choice) does nothing.
    void choose(const QVariant& value);

    void openPopup();
    [[nodiscard]] SearchablePricePanel* panel() const { return panel_; }
    [[nodiscard]] bool isPopupOpen() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    void changed(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitPopup();

    SearchablePriceFilterModel* model_;
    QFrame* popup_;
    SearchablePricePanel* panel_;
    QVariant value_;
    QString placeholder_;
};

// The typed face of the select for numbers (prices) and texts (price-point ids).
template <typename T>
class SearchablePriceSelectOf {
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, std::string>);

public:
    struct Option {
        T value;
        QString label;
        QString searchText;
    };

    explicit SearchablePriceSelectOf(QWidget* parent = nullptr)
        : select_(new SearchablePriceSelect(parent))
    { }

    [[nodiscard]] SearchablePriceSelect* widget() const { return select_; }

    void setOptions(const std::vector<Option>& options)
    {
        std::vector<SearchablePriceOption> untyped;
        untyped.reserve(options.size());
        for (const Option& option : options) {
            untyped.push_back({toVariant(option.value), option.label, option.searchText});
        }
        select_->setOptions(std::move(untyped));
    }

    void setValue(const std::optional<T>& value) { select_->setValue(value ? toVariant(*value) : QVariant()); }

    void onChanged(std::function<void(const T&)> callback)
    {
        QObject::connect(select_, &SearchablePriceSelect::changed, select_,
                         [callback = std::move(callback)](const QVariant& value) { callback(fromVariant(value)); });
    }

    [[nodiscard]] static QVariant toVariant(const T& value)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            return QString::fromStdString(value);
        } else {
            return value;
        }
    }

    [[nodiscard]] static T fromVariant(const QVariant& value)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            return value.toString().toStdString();
        } else {
            return value.toDouble();
        }
    }

private:
    SearchablePriceSelect* select_;
};

}  // namespace ferrolin
