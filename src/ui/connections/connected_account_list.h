#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "models/app_connection.h"

class QLineEdit;
class QVBoxLayout;

namespace ferrolin {

class AppIconButton;
class Localization;

struct ConnectedAccountListActions {
    std::function<void(const AppConnection&)> setPrimary;
    std::function<void(const AppConnection&)> remove;
    // What shows under an account's card (the package card of a Google Play account), owned
    // and kept by the caller across rebuilds; none.
    std::function<QWidget*(const AppConnection&)> below{};
};

// One store's connected accounts as cards with the primary badge and the set-primary and
// disconnect buttons, and, from two accounts on, a search row. The search survives new accounts.
class ConnectedAccountList : public QWidget {
    Q_OBJECT
public:
    ConnectedAccountList(ConnectedAccountListActions actions, const Localization& localization,
                         QWidget* parent = nullptr);

    // The accounts in list order and whether the form is busy (every button is then disabled).
    void setAccounts(std::vector<AppConnection> accounts, bool busy);
    void setBelow(std::function<QWidget*(const AppConnection&)> below) { actions_.below = std::move(below); }

    [[nodiscard]] bool isSearchOpen() const { return searchOpen_; }
    void openSearch();
    void closeSearch();
    void setSearchText(const QString& text);

private:
    void rebuild();

    ConnectedAccountListActions actions_;
    const Localization& localization_;
    std::vector<AppConnection> accounts_;
    bool busy_ = false;
    bool searchOpen_ = false;
    QWidget* searchRow_;
    AppIconButton* openSearch_;
    QWidget* searchField_;
    QLineEdit* search_;
    QWidget* cards_;
    QVBoxLayout* cardsLayout_;
};

}  // namespace ferrolin
