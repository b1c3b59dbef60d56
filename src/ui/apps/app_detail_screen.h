#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "models/pricing_entity.h"
#include "ui/screen_context.h"

class QVBoxLayout;
class QComboBox;

namespace ferrolin {

class AppDetailController;
class AppFilterBar;
class AppIconClient;
class AsyncView;
enum class ProductGroupType;

// One app of the catalogue by its catalogue key: its header card and its priced products by
// group, with a group filter and a product search. A product opens the pricing editor, an app
// price its status page.
class AppDetailScreen : public QWidget {
    Q_OBJECT
public:
    AppDetailScreen(const ScreenContext& context, std::string catalogKey, QWidget* parent = nullptr);
    ~AppDetailScreen() override;

    [[nodiscard]] AppDetailController& controller() const { return *controller_; }
    [[nodiscard]] AppFilterBar* toolbar() const { return toolbar_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildBody();
    void render();
    void renderToolbar();
    void openProduct(const PricingEntity& entity);

    ScreenContext context_;
    AppDetailController* controller_;
    std::unique_ptr<AppIconClient> icons_;
    QVBoxLayout* layout_;
    QWidget* scaffold_ = nullptr;
    QWidget* body_ = nullptr;
    AsyncView* view_;
    QVBoxLayout* headerHolder_;
    AppFilterBar* toolbar_;
    QComboBox* groupSelect_;
    QVBoxLayout* groupsColumn_;
    QString shownTitle_;
    QString shownDescription_;
};

// A product row of the app detail: the group's dot, name and id with a copy button, its base
// plan and purchase option tags, the free badge of a free app price, and a chevron.
class CompactProductTile : public QWidget {
    Q_OBJECT
public:
    CompactProductTile(const ScreenContext& context, const PricingEntity& entity, QColor accent,
                       std::function<void()> onOpen, QWidget* parent = nullptr);
};

// An app's own price, read-only: whether the store lists the app as free, paid or unknown.
class AppPriceDetailScreen : public QWidget {
    Q_OBJECT
public:
    AppPriceDetailScreen(const ScreenContext& context, const PricingEntity& entity, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildPage();

    const Localization& localization_;
    PricingEntity entity_;
    QWidget* page_ = nullptr;
};

}  // namespace ferrolin
