#pragma once

#include <QMainWindow>
#include <QString>
#include <optional>

#include "runner/plugin_registry.h"
#include "runner/title_bar_appearance.h"

namespace ferrolin {

class BinaryMessenger;

// The one main window of the program. It hosts the application's root view, registers the
// platform plugins and answers the application's title-bar channel ("setTitleBarBrightness"
// with "dark" or any other text). The messenger must outlive the window: the channel handlers
// stay on it, and the title-bar handler holds the window only weakly.
class MainWindow : public QMainWindow {
    Q_OBJECT
    Q_PROPERTY(QString titleBarAppearanceChannelName READ titleBarAppearanceChannelName CONSTANT)

public:
    explicit MainWindow(BinaryMessenger& messenger, QWidget* parent = nullptr);

    [[nodiscard]] QString titleBarAppearanceChannelName() const { return titleBarAppearanceChannelName_; }
    // Nothing until the application first asks for an appearance: the system's default holds.
    [[nodiscard]] std::optional<TitleBarAppearance> titleBarAppearance() const { return titleBarAppearance_; }
    void setTitleBarAppearance(TitleBarAppearance appearance);
    [[nodiscard]] const PluginRegistry& pluginRegistry() const { return pluginRegistry_; }
    // Shows the window in front of the others, restored when it was minimised.
    void bringForward();

private:
    void centreOnScreen();
    void installTitleBarAppearanceChannel(BinaryMessenger& messenger);

    QString titleBarAppearanceChannelName_;
    PluginRegistry pluginRegistry_;
    std::optional<TitleBarAppearance> titleBarAppearance_;
};

}  // namespace ferrolin
