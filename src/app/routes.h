#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "ui/screen_context.h"

namespace ferrolin {

// One named page: the arguments its builder needs (a request without one of them is refused)
// and the builder, which reads them from what it is given.
struct RouteEntry {
    QString name;
    QStringList requiredArguments;
    QWidget* (*build)(const ScreenContext& context, const RouteArguments& arguments);
};

struct TabRouteEntry {
    HomeTab tab;
    QWidget* (*build)(const ScreenContext& context);
};

// A table of routes and home tabs. A screen's pieces live in folders named after it: its rules in
// src/logic/<screen>/, its controller in src/state/<screen>/, its page in src/ui/<screen>/ (tests
// mirror them); its route or tab joins Routes::application() here, and src/app only wires.
// Every page the table builds gets the window's page behaviour
// (focus dismissal on a tap outside, drag-scrolling of its lists).
class Routes final : public ScreenRoutes {
public:
    Routes(std::vector<RouteEntry> routes, std::vector<TabRouteEntry> tabs);

    // The application's one table; a new screen adds its route here.
    [[nodiscard]] static const Routes& application();

    [[nodiscard]] QWidget* buildPage(const QString& name, const ScreenContext& context,
                                     const RouteArguments& arguments = {}) const override;
    [[nodiscard]] QWidget* buildTab(HomeTab tab, const ScreenContext& context) const override;

    [[nodiscard]] const std::vector<RouteEntry>& routes() const { return routes_; }
    [[nodiscard]] const std::vector<TabRouteEntry>& tabs() const { return tabs_; }

private:
    std::vector<RouteEntry> routes_;
    std::vector<TabRouteEntry> tabs_;
};

}  // namespace ferrolin
