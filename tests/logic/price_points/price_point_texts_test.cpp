/*
 * Checks how a PricePointLaddersStatus becomes user-facing text keys for the settings row (title,
 * subtitle, action, enabled and shown flags) and for the banner. The helpers build statuses in
 * layers: shipped() is the default, withAccount adds an account id, reading marks a read in
 * progress with counts, and readFrom marks the ladders as read from an account with a label, a
 * read time and 175 territories. Every expectation compares UserText by key and by argument map.
 * The expected arguments therefore have to match exactly, with numbers given as decimal strings.
 */
#include "logic/price_points/price_point_texts.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// Read time given to every readFrom status. The row tests pass the formatted date separately, as
// the second argument of pricePointsSettingsRow.
const DateTime kReadAt = DateTime::utc(2025, 6, 1, 12);

// Out of the box: the shipped ladders, a data folder to keep read ones, no account.
PricePointLaddersStatus shipped()
{
    // Designated initialisers must follow declaration order. Fields left out, such as
    // googleConnected, keep their default member initialiser, and the Google Play test sets that
    // field itself.
    return PricePointLaddersStatus{.origin = PricePointOrigin::shipped,
                                   .accountLabel = std::nullopt,
                                   .readAt = std::nullopt,
                                   .territoryCount = 1,
                                   .onlyUnitedStates = true,
                                   .accountId = std::nullopt,
                                   .canStore = true,
                                   .reading = false,
                                   .done = 0,
                                   .total = 0};
}

PricePointLaddersStatus withAccount()
{
    // Each helper starts from the one before it, so it keeps every earlier setting it does not
    // overwrite.
    PricePointLaddersStatus status = shipped();
    status.accountId = "a1";
    return status;
}

// done and total reach the reading texts as string arguments: reading(12, 175) expects {"done",
// "12"} and {"total", "175"}.
PricePointLaddersStatus reading(int done, int total)
{
    PricePointLaddersStatus status = withAccount();
    status.reading = true;
    status.done = done;
    status.total = total;
    return status;
}

// The label is optional so the cases can cover a named label, a missing label and an empty label.
// The table shows that an empty label is treated like a missing one and selects account_unnamed.
PricePointLaddersStatus readFrom(std::optional<std::string> label)
{
    PricePointLaddersStatus status = withAccount();
    status.origin = PricePointOrigin::account;
    status.accountLabel = std::move(label);
    status.readAt = kReadAt;
    status.territoryCount = 175;
    status.onlyUnitedStates = false;
    return status;
}

// The args default to empty, so a key without placeholders matches only when the code under test
// also supplies no arguments.
UserText key(const char* dotted, std::map<std::string, std::string> args = {})
{
    return UserText{.key = dotted, .args = std::move(args)};
}

TEST(PricePointTexts, SettingsRowSaysWhereThePointsComeFromAndOffersAReadOnlyWhenOneCanRun)
{
    struct Case {
        const char* name;
        PricePointLaddersStatus status;
        UserText subtitle;
        const char* action;
        bool actionEnabled;
    };
    // canStore false turns the read action off even though an account is present. The subtitle is
    // still the shipped one.
    PricePointLaddersStatus withoutFolder = withAccount();
    withoutFolder.canStore = false;
    // The ladders were read from "Studio" and the account id was then cleared. The subtitle still
    // names the stored label, but "read again" is disabled because there is no account left to
    // read from.
    PricePointLaddersStatus accountGone = readFrom("Studio");
    accountGone.accountId.reset();
    const char* readNow = "price_points.settings.read_now";
    const char* readAgain = "price_points.settings.read_again";
    const std::vector<Case> cases{
        {"shipped, no account", shipped(), key("price_points.settings.no_account"), readNow, false},
        {"shipped, an account", withAccount(), key("price_points.settings.shipped"), readNow, true},
        {"shipped, an account but nowhere to keep the points", withoutFolder, key("price_points.settings.shipped"),
         readNow, false},
        {"reading", reading(12, 175), key("price_points.settings.reading", {{"done", "12"}, {"total", "175"}}), readNow,
         false},
        {"read from a named account", readFrom("Studio"),
         key("price_points.settings.account", {{"account", "Studio"}, {"date", "Jun 1, 2025"}, {"count", "175"}}),
         readAgain, true},
        {"read from an account without a label", readFrom(std::nullopt),
         key("price_points.settings.account_unnamed", {{"date", "Jun 1, 2025"}, {"count", "175"}}), readAgain, true},
        {"read from an account with an empty label", readFrom(""),
         key("price_points.settings.account_unnamed", {{"date", "Jun 1, 2025"}, {"count", "175"}}), readAgain, true},
        {"read from an account since disconnected", accountGone,
         key("price_points.settings.account", {{"account", "Studio"}, {"date", "Jun 1, 2025"}, {"count", "175"}}),
         readAgain, false},
    };
    // SCOPED_TRACE attaches the case name to any failure raised inside this iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The date string given here is the exact text expected in the "date" argument of the
        // account subtitles.
        const PricePointsSettingsRow row = pricePointsSettingsRow(c.status, "Jun 1, 2025");
        // The title key is the same for every status.
        EXPECT_EQ(row.title, key("price_points.settings.title"));
        EXPECT_EQ(row.subtitle, c.subtitle);
        EXPECT_EQ(row.action, key(c.action));
        EXPECT_EQ(row.actionEnabled, c.actionEnabled);
    }
}

// Google Play rounds its prices itself: a user of it alone is told what the App Store's points
// mean for them, never asked to connect an App Store account, and offered no read.
TEST(PricePointTexts, AUserOfGooglePlayAloneIsNeverAskedForAnAppStoreAccount)
{
    // No App Store account is present, only Google Play, so the row and the banner switch to their
    // google_only texts.
    PricePointLaddersStatus googleOnly = shipped();
    googleOnly.googleConnected = true;
    const PricePointsSettingsRow row = pricePointsSettingsRow(googleOnly, "");
    EXPECT_EQ(row.subtitle, key("price_points.settings.google_only"));
    // actionShown false hides the read button entirely, which is different from the disabled state
    // that actionEnabled reports.
    EXPECT_FALSE(row.actionShown);
    EXPECT_EQ(pricePointsBanner(googleOnly),
              (PricePointsBannerTexts{.shown = true,
                                      .title = key("price_points.banner.google_only_title"),
                                      .message = key("price_points.banner.google_only"),
                                      .action = std::nullopt,
                                      .warning = false}));

    // Both stores: the App Store account is what the texts are about, as without Google Play.
    PricePointLaddersStatus both = withAccount();
    // With an account present, comparing whole rows and banners shows that googleConnected changes
    // nothing.
    both.googleConnected = true;
    EXPECT_EQ(pricePointsSettingsRow(both, ""), pricePointsSettingsRow(withAccount(), ""));
    EXPECT_EQ(pricePointsBanner(both), pricePointsBanner(withAccount()));
    // Points read from an account since removed keep their row and its read button.
    PricePointLaddersStatus readBefore = readFrom("Studio");
    // The account is gone but the ladders were read before, so even with Google Play connected the
    // row keeps its read button.
    readBefore.accountId.reset();
    readBefore.googleConnected = true;
    EXPECT_TRUE(pricePointsSettingsRow(readBefore, "Jun 1, 2025").actionShown);
    // No store at all: the row still says where the points would come from.
    EXPECT_TRUE(pricePointsSettingsRow(shipped(), "").actionShown);
}

// The banner is shown while the shipped, United-States-only ladders are in use, and it hides once
// the ladders come from an account. Its read action appears only when an account exists and
// canStore is true.
TEST(PricePointTexts, BannerShowsOnlyWhileTheUnitedStatesAloneIsPricedAndOffersAReadWhenOneCanRun)
{
    struct Case {
        const char* name;
        PricePointLaddersStatus status;
        PricePointsBannerTexts banner;
    };
    const UserText title = key("price_points.banner.title");
    PricePointLaddersStatus withoutFolder = withAccount();
    withoutFolder.canStore = false;
    // Ladders read from an account with a new read running. The banner stays hidden, so a read in
    // progress shows the banner only while the United States alone is priced.
    PricePointLaddersStatus rereading = readFrom("Studio");
    rereading.reading = true;
    // A default {} banner is the expected hidden state: shown is false and every other field is
    // value-initialised.
    const std::vector<Case> cases{
        {"no account",
         shipped(),
         {.shown = true, .title = title, .message = key("price_points.banner.no_account"), .action = std::nullopt}},
        {"an account",
         withAccount(),
         {.shown = true,
          .title = title,
          .message = key("price_points.banner.with_account"),
          .action = key("price_points.banner.read_now")}},
        {"an account but nowhere to keep the points",
         withoutFolder,
         {.shown = true, .title = title, .message = key("price_points.banner.with_account"), .action = std::nullopt}},
        {"the first read running",
         reading(0, 175),
         {.shown = true,
          .title = title,
          .message = key("price_points.banner.reading", {{"done", "0"}, {"total", "175"}}),
          .action = std::nullopt}},
        {"the first read almost done",
         reading(174, 175),
         {.shown = true,
          .title = title,
          .message = key("price_points.banner.reading", {{"done", "174"}, {"total", "175"}}),
          .action = std::nullopt}},
        {"read from an account", readFrom("Studio"), {}},
        {"read again over every territory", rereading, {}},
    };
    // Whole banner values are compared, so title, message, action and warning must all match for
    // each case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pricePointsBanner(c.status), c.banner);
    }
}

}  // namespace
}  // namespace ferrolin
