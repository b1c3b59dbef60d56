/*
 * Builds the header's refresh button and the wrapper that binds the refresh keys to the same
 * callback. Each key sequence from keys() gets its own QShortcut, parented to the wrapper and
 * limited to focus inside it. Two wrapped screens alive at once therefore refresh only the one
 * that holds the focus.
 */
#include "ui/widgets/refresh_shortcut_scope.h"

#include <QShortcut>
#include <QVBoxLayout>

#include "ui/design_system/app_icon_button.h"
#include "utils/localization.h"

namespace ferrolin {

AppIconButton* refreshButton(const Localization& localization, std::function<void()> onRefresh)
{
    auto* button = new AppIconButton(AppIconRole::refresh, localization.tr(LocalizationKeys::commonRefresh),
                                     std::move(onRefresh));
    button->setObjectName(QStringLiteral("page-refresh"));
    return button;
}

QList<QKeySequence> RefreshShortcutScope::keys()
{
    return {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)};
}

RefreshShortcutScope::RefreshShortcutScope(std::function<void()> onRefresh, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , onRefresh_(std::move(onRefresh))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (child != nullptr) {
        column->addWidget(child);
    }
    for (const QKeySequence& sequence : keys()) {
        auto* shortcut = new QShortcut(sequence, this);
        // Keys reach the callback only while the focus is in this wrapper or a child; with repeat
        // off, a held F5 fires once.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // An empty callback is allowed, and the keys then do nothing.
            if (onRefresh_) {
                onRefresh_();
            }
        });
    }
}

}  // namespace ferrolin
