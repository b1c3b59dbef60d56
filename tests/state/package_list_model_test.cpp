/*
 * Tests PackageListModel, the card that edits one Google account's package names in the secure
 * store. It covers splitting and de-duplicating typed input, reading the stored list, the caption,
 * discovery through the fixture's google fake, saving, and how failures keep the edits. The
 * fixture puts one in-memory store into the AppScope, so a test can seed the store before a model
 * reads it and inspect what a save wrote. model() builds a fresh PackageListModel on each call and
 * waits for its load, so each call sees the store as it then stands.
 */
#include "state/package_list_model.h"

#include <gtest/gtest.h>

#include "fakes/in_memory_secure_token_store.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_test_support.h"

namespace ferrolin {
namespace {

// The entry the model reads and saves for account acc-1; as the save tests show, its saved form is
// the names joined by commas.
constexpr const char* kPackagesKey = "connection.google.acc-1.packages";

class PackageManagerCard : public test::PricingScopeTest {
protected:
    void SetUp() override
    {
        // Keeps the fixture's other overrides and swaps in this test's store, so the scope and the
        // test share one object.
        AppScope::Overrides given = overrides();
        given.secureStore = store;
        scope = std::make_unique<AppScope>(std::move(given));
    }

    // One connected Google account, acc-1; with primary set, a save also writes the
    // google_packages key, as the saving test shows.
    static AppConnection account(bool primary = false)
    {
        return {.id = "acc-1",
                .platform = StorePlatform::google,
                .label = "Play",
                .createdAt = DateTime::local(2025, 1, 1),
                .connected = true,
                .accountIdentifier = std::nullopt,
                .isPrimary = primary};
    }

    PackageListModel& model(bool primary = false)
    {
        // Replaces any earlier model, so a reference returned by an earlier call must not be used
        // after this one.
        model_ = std::make_unique<PackageListModel>(*scope, account(primary));
        // Waits for the first load, so packages() already reflects the store when the test
        // continues.
        waitFor(model_->load());
        return *model_;
    }

    static PackageMessage message(std::string key, std::map<std::string, std::string> args = {}, bool error = false)
    {
        return {.text = {.key = std::move(key), .args = std::move(args)}, .error = error};
    }

    std::shared_ptr<InMemorySecureTokenStore> store = std::make_shared<InMemorySecureTokenStore>();
    std::unique_ptr<AppScope> scope;
    std::unique_ptr<PackageListModel> model_;
};

TEST_F(PackageManagerCard, TypedNamesAreSplitKeptInOrderAndAddedOnce)
{
    PackageListModel& card = model();
    // Semicolons, commas and runs of spaces all separate names; the typed order is kept, and the
    // card opens with unsaved changes.
    EXPECT_EQ(card.add("a.b; c.d,e.f  g.h").clearInput, true);
    EXPECT_EQ(card.packages(), (std::vector<std::string>{"a.b", "c.d", "e.f", "g.h"}));
    EXPECT_TRUE(card.hasUnsavedChanges());
    EXPECT_TRUE(card.expanded());

    // Duplicates compare without case: the pair adds one entry, spelled as first typed.
    EXPECT_TRUE(card.add("com.x.app COM.X.APP").clearInput);
    EXPECT_EQ(card.packages().back(), "com.x.app");
    EXPECT_EQ(card.packages().size(), 5u);

    // Already listed in another case: the input clears, the list stays.
    EXPECT_EQ(card.add("A.B"), (PackageListModel::AddOutcome{.clearInput = true, .message = std::nullopt}));
    EXPECT_EQ(card.packages().size(), 5u);

    // One invalid token rejects the whole input: ok.name is not added either, the input is kept,
    // and the error message names the rejected token.
    EXPECT_EQ(card.add("ok.name app"),
              (PackageListModel::AddOutcome{
                  .clearInput = false, .message = message("connections.packages.invalid", {{"name", "app"}}, true)}));
    EXPECT_EQ(card.packages().size(), 5u);

    // Removal also ignores case: C.D removes c.d.
    card.remove("C.D");
    EXPECT_EQ(card.packages(), (std::vector<std::string>{"a.b", "e.f", "g.h", "com.x.app"}));
}

TEST_F(PackageManagerCard, StoredNamesAreParsedWithoutThePatternAndInvalidOnesAreNotSaved)
{
    // Stored names are split on the same separators but are not checked, so "bad name" yields two
    // entries.
    store->put(kPackagesKey, "Com.Stored; bad name,ok.one");
    PackageListModel& card = model();
    EXPECT_EQ(card.packages(), (std::vector<std::string>{"Com.Stored", "bad", "name", "ok.one"}));
    // The summary counts all four names, the invalid one included.
    EXPECT_EQ(card.summary(), (UserText{.key = "connections.packages.summary", .args = {{"count", "4"}}}));

    card.remove("bad");
    (void)waitFor(card.save({}));
    // After "bad" is removed, "name" still fails the check and is dropped on save; the valid names
    // keep their order.
    EXPECT_EQ(store->values().at(kPackagesKey), "Com.Stored,ok.one");
}

// The card's line reads as a sentence: a count message once the names are read and the card is
// closed, its own words for none, and what the card is for while open, loading or unread.
TEST_F(PackageManagerCard, TheCaptionCountsTheNamesOnlyOnceReadAndClosedAndWordsNoneApart)
{
    const UserText purpose{.key = "connections.packages.caption_expanded", .args = {}};
    const UserText none{.key = "connections.packages.caption_none", .args = {}};
    const auto counted = [](const char* count) {
        return UserText{.key = "connections.packages.caption_collapsed", .args = {{"count", count}}};
    };
    struct Case {
        const char* stored;  // nothing: a read that fails
        bool expanded;
        UserText caption;
    };
    // An empty store gives the none wording when closed and the purpose when open; one or two
    // names give the count when closed; a failed read gives the purpose, since nothing was
    // counted.
    for (const Case& c : {Case{"", false, none}, Case{"", true, purpose}, Case{"com.one", false, counted("1")},
                          Case{"com.one,com.two", false, counted("2")}, Case{"com.one,com.two", true, purpose},
                          Case{nullptr, false, purpose}}) {
        SCOPED_TRACE(std::string(c.stored == nullptr ? "(unread)" : c.stored) + (c.expanded ? " open" : " closed"));
        // A null pointer clears any earlier failure, so only the unread case fails its read.
        store->failReads(c.stored == nullptr ? std::make_exception_ptr(Exception("decryption timed out")) : nullptr);
        store->put(kPackagesKey, c.stored == nullptr ? "" : c.stored);
        PackageListModel& card = model();
        card.setExpanded(c.expanded);
        EXPECT_EQ(card.caption(), c.caption);
    }
    store->failReads(nullptr);

    // While the names load nothing is counted yet.
    model_ = std::make_unique<PackageListModel>(*scope, account());
    EXPECT_TRUE(model_->loading());
    EXPECT_EQ(model_->caption(), purpose);
}

TEST_F(PackageManagerCard, DiscoveryAddsOnlyNewNamesAndSaysHowMany)
{
    // COM.ONE matches com.one without case, so only two names are new and the reply counts 2.
    google->discoveredPackages = {"com.one", "com.two", "COM.ONE"};
    PackageListModel& card = model();
    EXPECT_EQ(waitFor(card.discover()), message("connections.packages.found", {{"count", "2"}}));
    EXPECT_EQ(card.packages(), (std::vector<std::string>{"com.one", "com.two"}));
    // A second pass finds only names already listed and says so, rather than counting zero.
    EXPECT_EQ(waitFor(card.discover()), message("connections.packages.all_added"));

    google->discoveredPackages.clear();
    EXPECT_EQ(waitFor(card.discover()), message("connections.packages.none_found"));

    // A failed lookup comes back as an error message rather than a throw, and the discovering flag
    // is reset.
    google->discoveryFailure = std::make_exception_ptr(Exception("HTTP 403 forbidden"));
    const std::optional<PackageMessage> failed = waitFor(card.discover());
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->text.key, "connections.packages.find_failed");
    EXPECT_TRUE(failed->error);
    EXPECT_FALSE(card.discovering());
}

// For the primary account a save writes both the account's entry and google_packages; an empty
// list is stored as empty strings rather than removed.
TEST_F(PackageManagerCard, SavingAnEmptyListStoresEmptyValuesAndThePrimaryAlsoTheSingleAccountKey)
{
    store->put(kPackagesKey, "com.one");
    PackageListModel& card = model(true);
    card.remove("com.one");
    EXPECT_EQ(waitFor(card.save({})), std::vector<PackageMessage>{message("connections.packages.saved")});
    EXPECT_EQ(store->values().at(kPackagesKey), "");
    EXPECT_EQ(store->values().at("google_packages"), "");
    EXPECT_FALSE(card.hasUnsavedChanges());

    // A non-primary account's save leaves google_packages as the primary's save left it.
    PackageListModel& other = model(false);
    (void)other.add("com.two");
    (void)waitFor(other.save({}));
    EXPECT_EQ(store->values().at("google_packages"), "");
}

TEST_F(PackageManagerCard, FailuresKeepTheEditsAndAFailedReadCanBeRetried)
{
    PackageListModel& card = model();
    (void)card.add("com.one");
    // A failed write reports save_failed and keeps the edits unsaved, so saving can be tried
    // again.
    store->failSaves(std::make_exception_ptr(Exception("keychain locked")));
    const std::vector<PackageMessage> failed = waitFor(card.save({}));
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].text.key, "connections.packages.save_failed");
    EXPECT_TRUE(card.hasUnsavedChanges());
    EXPECT_FALSE(card.saving());

    store->failSaves(nullptr);
    // A callback that runs after the write and throws: the save is still reported and the edits
    // count as saved, then a second message reports the callback's failure.
    const auto onSaved = []() -> QCoro::Task<> {
        throw Exception("catalogue refresh failed");
        co_return;
    };
    const std::vector<PackageMessage> afterSave = waitFor(card.save(onSaved));
    ASSERT_EQ(afterSave.size(), 2u);
    EXPECT_EQ(afterSave[0], message("connections.packages.saved"));
    EXPECT_EQ(afterSave[1].text.key, "connections.packages.save_failed");
    EXPECT_FALSE(card.hasUnsavedChanges());
    EXPECT_EQ(store->values().at(kPackagesKey), "com.one");

    // A failed reload ends loading and records the failure; a later successful load clears it and
    // restores the stored names.
    store->failReads(std::make_exception_ptr(Exception("decryption timed out")));
    waitFor(card.load());
    EXPECT_FALSE(card.loading());
    EXPECT_TRUE(card.loadFailure().has_value());
    store->failReads(nullptr);
    waitFor(card.load());
    EXPECT_FALSE(card.loadFailure().has_value());
    EXPECT_EQ(card.packages(), std::vector<std::string>{"com.one"});
}

}  // namespace
}  // namespace ferrolin
