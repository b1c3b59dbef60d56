#pragma once

#include <QWidget>
#include <functional>

#include "models/app_catalog_entry.h"

namespace ferrolin {

class HttpClient;
class Localization;
class NetworkImage;

// The 48 px icon square of an app on the subtle surface: the app's icon loaded from its address
// through `images`, or the store's logo while there is none, without a client, and when the icon
// cannot be loaded.
class AppIconBox : public QWidget {
    Q_OBJECT
public:
    AppIconBox(const AppMetadata& metadata, StorePlatform platform, int logoSize, HttpClient* images,
               QWidget* parent = nullptr);

    // The loading icon; none without an address or a client.
    [[nodiscard]] NetworkImage* image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NetworkImage* image_ = nullptr;
};

// One app of the list: its icon, name, bundle id and product count; a tap opens it.
class AppTile : public QWidget {
    Q_OBJECT
public:
    AppTile(const AppCatalogEntry& entry, const Localization& localization, HttpClient* images,
            std::function<void()> onOpen, QWidget* parent = nullptr);
};

}  // namespace ferrolin
