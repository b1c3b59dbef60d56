#pragma once

class QWidget;

namespace ferrolin {

// The one entry point through which the host program gets the application's root widget.
[[nodiscard]] QWidget* createRootView(QWidget* parent = nullptr);

}  // namespace ferrolin
