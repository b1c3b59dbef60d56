#pragma once

#include <QWidget>
#include <optional>

namespace ferrolin {

class ConnectionFormView;
struct ScreenContext;

// The store accounts page: a security notice, then one tab per store with its form. The Google
// Play tab shows only while the Google Play parts are enabled. With `popOnSuccess`, a save or an
// import closes the page with true.
class ConnectionsScreen : public QWidget {
    Q_OBJECT
public:
    // `initialTab` 1 opens the Google Play tab; any other value the App Store tab. Without one,
    // the page opens on the one store with connected accounts when only one has any (a user of
    // one store is not asked first for the other), else on the App Store tab.
    ConnectionsScreen(const ScreenContext& context, std::optional<int> initialTab, bool popOnSuccess,
                      QWidget* parent = nullptr);

    [[nodiscard]] int selectedTab() const { return selectedTab_; }
    [[nodiscard]] bool showsTabBar() const;
    void selectTab(int tab);
    // The form shown now.
    [[nodiscard]] ConnectionFormView* form() const { return form_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildPage();
    void showForm();
    // Once the accounts are known, and only until a tab is chosen.
    void openOnTheConnectedStore();

    const ScreenContext& context_;
    bool popOnSuccess_;
    int selectedTab_;
    bool followsAccounts_;
    bool googleShown_ = true;
    QWidget* page_ = nullptr;
    QWidget* tabBar_ = nullptr;
    QWidget* formHolder_ = nullptr;
    ConnectionFormView* form_ = nullptr;
};

}  // namespace ferrolin
