#pragma once

#include <QObject>
#include <memory>

#include "models/app_preferences.h"
#include "ui/design_system/app_theme_data.h"

namespace ferrolin {

class SystemAppearance;

// The active theme of the process: which token set and text styles every widget reads, and the
// palette and style sheet that Qt's own widgets get. Painted widgets read it when they paint and
// repaint on themeChanged(); standard widgets follow the application palette and sheet.
class AppTheme : public QObject {
    Q_OBJECT
public:
    // The process's theme; created light on first use, applied by the first setMode().
    [[nodiscard]] static AppTheme& instance();
    // Goes up each time a theme's colours change, before themeChanged(). Caches of what was
    // painted in a theme's colours compare it; unlike instance(), it may be read while the theme
    // is being made (its style sheet paints icons).
    [[nodiscard]] static quint64 revision();

    explicit AppTheme(std::unique_ptr<SystemAppearance> appearance, QObject* parent = nullptr);
    ~AppTheme() override;

    // Chooses the brightness (the system's in system mode) and applies it application-wide.
    // themeChanged() fires when the brightness changes, not when only the mode does.
    void setMode(ThemeMode mode);
    [[nodiscard]] ThemeMode mode() const { return mode_; }
    // Replaces what system mode follows, and follows it again when that mode is active.
    void setSystemAppearance(std::unique_ptr<SystemAppearance> appearance);

    [[nodiscard]] AppBrightness brightness() const { return data_.brightness; }
    [[nodiscard]] const AppThemeData& data() const { return data_; }
    [[nodiscard]] const AppMaterialTheme& material() const { return material_; }

    [[nodiscard]] const AppColorTokens& appColors() const { return data_.tokens; }
    [[nodiscard]] AppTextStyle appDisplay() const;
    [[nodiscard]] AppTextStyle appPageTitle() const;
    [[nodiscard]] AppTextStyle appSectionTitle() const;
    [[nodiscard]] AppTextStyle appCardTitle() const;
    [[nodiscard]] AppTextStyle appBody() const;
    [[nodiscard]] AppTextStyle appBodyStrong() const;
    [[nodiscard]] AppTextStyle appLabel() const;
    [[nodiscard]] AppTextStyle appCaption() const;
    [[nodiscard]] AppTextStyle appNumeric() const;
    [[nodiscard]] AppTextStyle appNumericLarge() const;
    [[nodiscard]] AppTextStyle appCode() const;

signals:
    void themeChanged();

private:
    void resolve(bool force);
    void applyToApplication() const;

    std::unique_ptr<SystemAppearance> appearance_;
    ThemeMode mode_ = ThemeMode::light;
    bool applied_ = false;
    AppThemeData data_;
    AppMaterialTheme material_;
};

}  // namespace ferrolin
