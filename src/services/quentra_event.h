#pragma once

#include <string_view>

#include "foundation/enum_table.h"

namespace ferrolin {

// The usage events sent to the maker's service; the table gives the event name that is sent.
enum class QuentraEvent {
    appOpened,
    priceUpdateStarted,
    priceUpdateSucceeded,
    priceUpdateFailed,
    priceUpdateSkipped,
};

inline constexpr EnumTable<QuentraEvent, 5> kQuentraEventNames{{
    {QuentraEvent::appOpened, "app_opened"},
    {QuentraEvent::priceUpdateStarted, "price_update_started"},
    {QuentraEvent::priceUpdateSucceeded, "price_update_succeeded"},
    {QuentraEvent::priceUpdateFailed, "price_update_failed"},
    {QuentraEvent::priceUpdateSkipped, "price_update_skipped"},
}};

[[nodiscard]] constexpr std::string_view name(QuentraEvent value)
{
    return enumName(kQuentraEventNames, value);
}
[[nodiscard]] inline QuentraEvent quentraEventFromName(std::string_view text)
{
    return enumFromName(kQuentraEventNames, text, "QuentraEvent");
}

}  // namespace ferrolin
