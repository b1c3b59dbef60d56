#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class QLabel;

namespace ferrolin {

class AppIconView;
class AppSurface;
enum class AppIconRole;
enum class PlatformLogoType;

// A store's card on the connection step: its logo on a tinted tile, the title over the subtitle,
// and a mark at the end (a chevron, accented when selected; a check mark once connected, with a
// soft glow). Tapping anywhere on it runs its action, connected or not.
class PlatformCard : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString title;
        PlatformLogoType logo;
        QColor accent;
        std::function<void()> onTap;
    };

    explicit PlatformCard(Content content, QWidget* parent = nullptr);

    void setState(const QString& subtitle, bool selected, bool connected);
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] bool isSelected() const { return selected_; }
    [[nodiscard]] bool isConnected() const { return connected_; }
    // The mark at the end: chevronRight or check.
    [[nodiscard]] AppIconRole stateMark() const;
    // Whether the mark has the accent (selected) or the muted colour.
    [[nodiscard]] bool markAccented() const { return selected_ || connected_; }
    void tap();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildMark();

    Content content_;
    AppSurface* surface_;
    QLabel* subtitle_;
    QWidget* markHolder_;
    AppIconView* mark_ = nullptr;
    bool selected_ = false;
    bool connected_ = false;
};

}  // namespace ferrolin
