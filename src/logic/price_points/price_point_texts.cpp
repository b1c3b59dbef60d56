/*
 * Chooses the localisation keys and named arguments for the price-point settings row and the
 * United States-only banner, all read from one PricePointLaddersStatus. In both, a running read
 * outranks the other states. After that they fall back on whether the ladders came from an
 * account, whether an account id is known, and whether only Google Play is connected. Every text
 * is returned as a key with arguments, and rendering is left to the caller.
 */
#include "logic/price_points/price_point_texts.h"

namespace ferrolin {

namespace {

UserText keyOnly(std::string key)
{
    return {.key = std::move(key), .args = {}};
}

UserText readingText(const std::string& key, const PricePointLaddersStatus& status)
{
    // Both counts are passed as decimal strings: done 3 of total 175 become "3" and "175".
    return {.key = key, .args = {{"done", std::to_string(status.done)}, {"total", std::to_string(status.total)}}};
}

UserText subtitle(const PricePointLaddersStatus& status, const std::string& readDate)
{
    // A running read takes over the subtitle even when ladders from an account are already in use.
    if (status.reading) {
        return readingText("price_points.settings.reading", status);
    }
    if (status.origin == PricePointOrigin::account) {
        const std::string count = std::to_string(status.territoryCount);
        // An empty label is treated like a missing one and gets the unnamed key, which carries
        // only date and count.
        if (status.accountLabel && !status.accountLabel->empty()) {
            return {.key = "price_points.settings.account",
                    .args = {{"account", *status.accountLabel}, {"date", readDate}, {"count", count}}};
        }
        return {.key = "price_points.settings.account_unnamed", .args = {{"date", readDate}, {"count", count}}};
    }
    // When the ladders did not come from an account, a known account id selects the shipped text;
    // without an id, the text depends on whether only Google Play is connected.
    if (status.accountId.has_value()) {
        return keyOnly("price_points.settings.shipped");
    }
    return keyOnly(status.googleOnly() ? "price_points.settings.google_only" : "price_points.settings.no_account");
}

}  // namespace

PricePointsSettingsRow pricePointsSettingsRow(const PricePointLaddersStatus& status, const std::string& readDate)
{
    // The action is hidden only for non-account ladders while only Google Play is connected;
    // otherwise it is shown, and canRead decides whether it is enabled.
    return {.title = keyOnly("price_points.settings.title"),
            .subtitle = subtitle(status, readDate),
            .action = keyOnly(status.origin == PricePointOrigin::account ? "price_points.settings.read_again"
                                                                         : "price_points.settings.read_now"),
            .actionEnabled = status.canRead(),
            .actionShown = status.origin == PricePointOrigin::account || !status.googleOnly()};
}

PricePointsBannerTexts pricePointsBanner(const PricePointLaddersStatus& status)
{
    if (!status.onlyUnitedStates) {
        return {};
    }
    // A Google-Play-only user gets a plain note with no action and warning off; during a read, the
    // general reading banner below applies instead.
    if (status.googleOnly() && !status.reading) {
        return {.shown = true,
                .title = keyOnly("price_points.banner.google_only_title"),
                .message = keyOnly("price_points.banner.google_only"),
                .action = std::nullopt,
                .warning = false};
    }
    // warning keeps its default of true for every banner built from here on.
    PricePointsBannerTexts banner{.shown = true, .title = keyOnly("price_points.banner.title")};
    if (status.reading) {
        banner.message = readingText("price_points.banner.reading", status);
    } else if (status.accountId.has_value()) {
        banner.message = keyOnly("price_points.banner.with_account");
    } else {
        banner.message = keyOnly("price_points.banner.no_account");
    }
    // The button is added only while canRead holds; otherwise action stays empty.
    if (status.canRead()) {
        banner.action = keyOnly("price_points.banner.read_now");
    }
    return banner;
}

}  // namespace ferrolin
