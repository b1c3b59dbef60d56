#pragma once

#include <QString>
#include <string>
#include <string_view>

class QLabel;
class QLayout;

// Small pieces every page uses.

namespace ferrolin {

struct AppTextRole;

// A UTF-8 text of the core as Qt's text.
inline QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

// A name from outside (a product's, an app's, an account's, a strategy's) as every page shows it,
// alone in a label or put into a line: its own bidi controls removed, the rest set apart
// (isolatedValue), so that an override or an isolate it leaves open turns neither the name nor
// what stands beside it, and it reads the same on every page. Lines are joined with the name
// this gives, never with the name as stored.
[[nodiscard]] QString shownName(std::string_view name);

enum class LayoutClearing {
    // The widgets go at once.
    now,
    // The widgets hide at once and go when control is back in the event loop: for a layout
    // cleared from a signal of one of its own widgets, which must outlive its signal.
    later,
};

// Empties the layout so that it can be filled again: its items go, and so do the widgets of it
// and of the layouts inside it.
void clearLayout(QLayout* layout, LayoutClearing clearing = LayoutClearing::now);

// A label that never reads store text as markup.
[[nodiscard]] QLabel* plainLabel(const QString& text, AppTextRole role);

}  // namespace ferrolin
