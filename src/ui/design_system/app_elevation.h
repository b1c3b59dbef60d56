#pragma once

#include <QColor>
#include <QPointF>
#include <vector>

namespace ferrolin {

struct AppColorTokens;

// How high a surface sits; its position in this order chooses its shadow.
enum class AppElevation { flat, raised };

struct AppShadow {
    QColor color;
    QPointF offset;
    qreal blur = 0.0;

    bool operator==(const AppShadow&) const = default;
};

class AppElevationTokens {
public:
    // Flat has no shadow, raised a faint close one; any later level (none is used today) a
    // deep one. Shadows take the foreground colour, so they are light in the dark theme.
    [[nodiscard]] static std::vector<AppShadow> resolve(AppElevation level, const AppColorTokens& tokens);
};

}  // namespace ferrolin
