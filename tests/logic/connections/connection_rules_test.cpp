/*
 * Tests the connection list rules: which accounts a store lists and in what order, how search
 * filters them and when the search box appears. It also covers which marked row becomes primary,
 * how pasted text replaces a selection, and how a Google service-account email and label are
 * derived.
 */
#include "logic/connections/connection_rules.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// The day sets the creation date in January 2025, which decides the newest-first order.
AppConnection account(std::string id, StorePlatform platform, int day, bool primary = false,
                      std::optional<std::string> identifier = std::nullopt, bool connected = true)
{
    return AppConnection{.id = id,
                         .platform = platform,
                         .label = "Label " + id,
                         .createdAt = DateTime::local(2025, 1, day),
                         .connected = connected,
                         .accountIdentifier = std::move(identifier),
                         .isPrimary = primary};
}

std::vector<std::string> ids(const std::vector<AppConnection>& accounts)
{
    std::vector<std::string> result;
    for (const AppConnection& each : accounts) {
        result.push_back(each.id);
    }
    return result;
}

TEST(ConnectionRules, ListsTheStoresConnectedAccountsPrimaryFirstThenNewest)
{
    // Apple lists its primary first, then the rest by newest creation date, new on day 5 before
    // old on day 1. The disconnected "gone" account is left out even though it is the newest.
    const std::vector<AppConnection> all{
        account("old", StorePlatform::apple, 1), account("google", StorePlatform::google, 9, true),
        account("primary", StorePlatform::apple, 2, true), account("new", StorePlatform::apple, 5),
        account("gone", StorePlatform::apple, 8, false, std::nullopt, false)};
    EXPECT_EQ(ids(listedAccounts(all, StorePlatform::apple)), (std::vector<std::string>{"primary", "new", "old"}));
    EXPECT_EQ(ids(listedAccounts(all, StorePlatform::google)), std::vector<std::string>{"google"});
}

TEST(ConnectionRules, SearchMatchesLabelOrIdentifierTrimmedAndWithoutCase)
{
    std::vector<AppConnection> accounts{account("a", StorePlatform::apple, 1, false, "KEY123"),
                                        account("b", StorePlatform::apple, 2)};
    accounts[1].label = "team studio";
    struct Case {
        const char* query;
        std::vector<std::string> shown;
    };
    // An empty or blank query shows every account. Otherwise the trimmed query matches part of the
    // label or the identifier without case, so "key1" finds KEY123.
    for (const Case& c : {Case{"", {"a", "b"}}, Case{"   ", {"a", "b"}}, Case{"  STUDIO ", {"b"}}, Case{"key1", {"a"}},
                          Case{"nothing", {}}}) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(ids(filterAccounts(accounts, c.query)), c.shown);
    }
    // The search box shows only once there are at least two accounts.
    EXPECT_FALSE(showsAccountSearch(1));
    EXPECT_TRUE(showsAccountSearch(2));
}

TEST(ConnectionRules, PreferredPrimaryIsTheFirstMarkedRow)
{
    // The first true index wins, and an empty list or one with no true value gives none.
    EXPECT_EQ(preferredPrimaryIndex({false, true, true}), 1u);
    EXPECT_EQ(preferredPrimaryIndex({false, false}), std::nullopt);
    EXPECT_EQ(preferredPrimaryIndex({}), std::nullopt);
}

TEST(ConnectionRules, PasteAppendsWithoutSelectionAndReplacesASelection)
{
    struct Case {
        const char* name;
        int start;
        int end;
        std::u16string text;
        int caret;
    };
    // A bound of -1 means no selection, and the paste is appended. A backwards range is put in
    // order. The caret lands at the start plus the pasted length, so starting at 1 gives 1 + 2 =
    // 3.
    for (const Case& c : {Case{"no selection", -1, -1, u"abcXY", 5}, Case{"caret inside", 1, 1, u"aXYbc", 3},
                          Case{"selection", 1, 3, u"aXY", 3}, Case{"backwards selection", 3, 0, u"XY", 2},
                          Case{"one bound missing", 2, -1, u"abcXY", 5}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(insertTextAtSelection(u"abc", c.start, c.end, u"XY"), (PastedText{.text = c.text, .caret = c.caret}));
    }
}

TEST(ConnectionRules, ExtractsTheClientEmailAndNeverThrows)
{
    struct Case {
        const char* json;
        const char* email;
    };
    // The email is trimmed. A non-string value, a non-object document or text that is not JSON
    // gives an empty string instead of throwing.
    for (const Case& c :
         {Case{R"({"client_email":"  bot@project.iam.gserviceaccount.com "})", "bot@project.iam.gserviceaccount.com"},
          Case{R"({"client_email":""})", ""}, Case{R"({"client_email":7})", ""}, Case{R"(["client_email"])", ""},
          Case{"not json", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(extractEmail(c.json), c.email);
    }
}

TEST(ConnectionRules, GoogleLabelIsTypedElseTheEmailsLocalPart)
{
    // A typed label is trimmed and used first. Otherwise the part of the email before '@' is used,
    // and with neither there is no label.
    EXPECT_EQ(googleAccountLabel("  Mine ", "bot@x.com"), "Mine");
    EXPECT_EQ(googleAccountLabel("  ", "bot@x.com"), "bot");
    EXPECT_EQ(googleAccountLabel("", ""), std::nullopt);
}

}  // namespace
}  // namespace ferrolin
