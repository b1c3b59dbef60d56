#include "ui/screen_context.h"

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

}  // namespace

QCoro::Task<QVariant> pushRoute(const ScreenContext& context, const QString& name, const RouteArguments& arguments)
{
    QWidget* page = context.routes.buildPage(name, context, arguments);
    return page != nullptr ? context.navigator.push(page) : noResult();
}

void showRoute(QObject* owner, const ScreenContext& context, const QString& name, const RouteArguments& arguments)
{
    spawn(owner, ignoreResult(pushRoute(context, name, arguments)), "showing a page");
}

}  // namespace ferrolin
