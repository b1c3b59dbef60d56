#pragma once

#include <QWidget>
#include <functional>

#include "models/app_catalog_entry.h"

namespace ferrolin {

class Localization;

// The 48 px icon square of an app on the subtle surface. Until the network image widget joins
// here, it shows the store's logo, which is also what a missing or unloadable icon falls back to.
class AppIconBox : public QWidget {
    Q_OBJECT
public:
    AppIconBox(const AppMetadata& metadata, StorePlatform platform, int logoSize, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One app of the list: its icon, name, bundle id and product count; a tap opens it.
class AppTile : public QWidget {
    Q_OBJECT
public:
    AppTile(const AppCatalogEntry& entry, const Localization& localization, std::function<void()> onOpen,
            QWidget* parent = nullptr);
};

}  // namespace ferrolin
