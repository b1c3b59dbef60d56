#pragma once

#include <QKeySequence>
#include <QList>
#include <QWidget>
#include <functional>

namespace ferrolin {

class AppIconButton;
class Localization;

// The one refresh of every screen that reloads what it shows. A screen puts refreshButton() among
// its AppPageHeaderOptions::actions and wraps its page in a RefreshShortcutScope with the same
// action, so a click, F5 and Ctrl+R (Command+R on macOS) all do the same:
//
//     auto* header = new AppPageHeader({.title = …, .actions = {refreshButton(localization, reload)}}, localization);
//     return new RefreshShortcutScope(reload, new AppPageScaffold({.body = …, .header = header}));
//
// While the page's action runs, the screen's own busy rule decides what a second refresh does.

// The header's refresh action, with the translated tooltip.
[[nodiscard]] AppIconButton* refreshButton(const Localization& localization, std::function<void()> onRefresh);

// Gives its child the refresh keys while the focus is anywhere inside it; held keys do not repeat.
class RefreshShortcutScope : public QWidget {
    Q_OBJECT
public:
    RefreshShortcutScope(std::function<void()> onRefresh, QWidget* child, QWidget* parent = nullptr);

    // F5 and Ctrl+R (Qt's Ctrl is Command on macOS).
    [[nodiscard]] static QList<QKeySequence> keys();

private:
    std::function<void()> onRefresh_;
};

}  // namespace ferrolin
