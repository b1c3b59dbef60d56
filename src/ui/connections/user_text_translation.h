#pragma once

#include <QString>

namespace ferrolin {

class Localization;
struct UserText;

// A controller's text in the current locale.
[[nodiscard]] QString translateUserText(const Localization& localization, const UserText& text);

}  // namespace ferrolin
