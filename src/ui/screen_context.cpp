/*
 * Builds a route's page from the route table and pushes it onto a navigator. That navigator is
 * either the context's window stack or the stack nearest a given widget. pushRoute returns the
 * push's task, whose result is whatever the page was popped with. showRoute and showRouteNear wrap
 * the push so that result is discarded, and hand it to spawn tied to an owner.
 */
#include "ui/screen_context.h"

#include <QWidget>

#include "services/support/task_helpers.h"
#include "ui/design_system/navigator.h"

namespace ferrolin {

namespace {

QCoro::Task<> ignoreResult(QCoro::Task<QVariant> pushed)
{
    co_await std::move(pushed);
}

QCoro::Task<QVariant> noResult()
{
    co_return QVariant();
}

QCoro::Task<QVariant> pushRouteOn(Navigator& navigator, const ScreenContext& context, const QString& name,
                                  const RouteArguments& arguments)
{
    QWidget* page = context.routes.buildPage(name, context, arguments);
    if (page == nullptr) {
        // Returns a task that completes at once with an empty QVariant, so an awaiting caller gets
        // no result for a page that was never pushed.
        return noResult();
    }
    // The route name is set before the push, so the page carries it from the moment it is shown.
    page->setProperty(kRouteNameProperty, name);
    return navigator.push(page);
}

}  // namespace

QCoro::Task<QVariant> pushRoute(const ScreenContext& context, const QString& name, const RouteArguments& arguments)
{
    return pushRouteOn(context.navigator, context, name, arguments);
}

void showRoute(QObject* owner, const ScreenContext& context, const QString& name, const RouteArguments& arguments)
{
    spawn(owner, ignoreResult(pushRoute(context, name, arguments)), "showing a page");
}

void showRouteNear(QWidget* owner, const ScreenContext& context, const QString& name, const RouteArguments& arguments)
{
    Navigator* nearest = Navigator::of(owner);
    // Falls back to the window's navigator when Navigator::of finds no stack for owner.
    Navigator& navigator = nearest != nullptr ? *nearest : context.navigator;
    spawn(owner, ignoreResult(pushRouteOn(navigator, context, name, arguments)), "showing a page");
}

}  // namespace ferrolin
