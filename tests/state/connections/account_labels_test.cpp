/*
 * Checks how account labels are stored and shown across a language switch. A blank label given at
 * connection time is stored as keyed text carrying the account's number, while a typed label is
 * stored as typed. The connections state and product labels show the keyed form in the current
 * language, and retranslate redoes this from the accounts read last. The fixture builds an app
 * scope with an in-memory secure store, a one-product catalogue and a translator whose language
 * the test flips. Other cases cover writes that must keep the stored form, renaming, and which
 * stored texts count as a default label.
 */
#include <gtest/gtest.h>

#include "fakes/flaky_local_database.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/task_test_support.h"
#include "logic/connections/default_account_label.h"
#include "models/stored_user_text.h"
#include "state/connections/apple_connection_form_controller.h"
#include "state/connections_controller.h"
#include "state/pricing_entities_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_test_support.h"

namespace ferrolin {
namespace {

using Args = std::map<std::string, std::string>;

// The translation key of the default label; the translator below reads its platform and count
// arguments.
constexpr const char* kDefaultKey = "connections.default_account_label";

// The default label's text in two languages, switched as the user switches them in Settings.
struct TwoLanguages {
    // Starts in Japanese, the language the first checks of each fixture test expect.
    bool japanese = true;

    // The default key joins the platform argument, the word for account in the current language
    // and the count. The keys apple and google map to platform names, and any other key is
    // returned unchanged.
    std::string operator()(const std::string& key, const Args& args) const
    {
        if (key == kDefaultKey) {
            return args.at("platform") + (japanese ? " アカウント " : " account ") + args.at("count");
        }
        if (key == "apple") {
            return "Apple";
        }
        if (key == "google") {
            return "Google";
        }
        return key;
    }
};

// One in-app purchase in every account's catalogue.
class OneProductCatalogue : public AppleCatalogueSource {
public:
    // Every account gets the same single purchase, so a sync yields one product per account, each
    // tied to its own connection.
    [[nodiscard]] QCoro::Task<AppleCatalogue> fetchEntities(std::string) override
    {
        PricingEntity product;
        product.id = "com.a|inAppPurchase|coins";
        product.name = "Coins";
        product.type = EntityType::inAppPurchase;
        product.platform = StorePlatform::apple;
        co_return AppleCatalogue{.entities = {product}};
    }
};

// A connected account with id a1, no key id and the given label on the given platform.
AppConnection account(StorePlatform platform, std::string label)
{
    return {.id = "a1",
            .platform = platform,
            .label = std::move(label),
            .createdAt = DateTime::utc(2025, 1, 1),
            .connected = true,
            .accountIdentifier = std::nullopt,
            .isPrimary = false};
}

class AccountLabels : public test::PricingScopeTest {
protected:
    // The translator lambda reads language each time it is called, so switchLanguage changes every
    // later translation. Connections are loaded before the form that lists them is built.
    void SetUp() override
    {
        AppScope::Overrides given = overrides();
        given.secureStore = std::make_shared<InMemorySecureTokenStore>();
        given.appleCatalogue = std::make_shared<OneProductCatalogue>();
        const MessageTranslator translate
            = [this](const std::string& key, const Args& args) { return language(key, args); };
        given.messageTranslator = translate;
        scope = std::make_unique<AppScope>(std::move(given));
        waitFor(scope->connectionsProvider().load());
        form = std::make_unique<AppleConnectionFormController>(*scope, translate);
    }

    // What the app does on a language switch.
    void switchLanguage(bool japanese)
    {
        language.japanese = japanese;
        // Puts the loaded accounts' labels into words again without changing what is stored.
        scope->connectionsProvider().retranslate();
    }

    // The label of the account with the key id, as read from the accounts' state.
    std::string shownLabel(const std::string& keyId) const
    {
        // dataOrNull is dereferenced, so the connections must already be loaded. A key id that
        // matches no account gives "(none)".
        for (const AppConnection& shown : *scope->connectionsProvider().state().dataOrNull()) {
            if (shown.accountIdentifier == keyId) {
                return shown.label;
            }
        }
        return "(none)";
    }

    // The labels as the database holds them, by key id.
    Args storedLabels() const
    {
        Args labels;
        for (const AppConnection& stored : database->loadConnections()) {
            // Accounts without a key id are filed under the empty key.
            labels[stored.accountIdentifier.value_or("")] = stored.label;
        }
        return labels;
    }

    // The product's account label, by key id of the account it was read from, after a sync.
    Args productLabels()
    {
        // Syncs the App Store catalogue first, so each product's connection label reflects the
        // labels as they are at this call.
        EXPECT_TRUE(waitFor(scope->pricingEntitiesProvider().refresh(StorePlatform::apple)).success);
        Args labels;
        for (const PricingEntity& product : *scope->pricingEntitiesProvider().state().dataOrNull()) {
            for (const AppConnection& shown : *scope->connectionsProvider().state().dataOrNull()) {
                if (shown.id == product.connectionId) {
                    labels[shown.accountIdentifier.value_or("")] = product.connectionLabel.value_or("(none)");
                }
            }
        }
        return labels;
    }

    TwoLanguages language;
    std::unique_ptr<AppScope> scope;
    std::unique_ptr<AppleConnectionFormController> form;
};

TEST_F(AccountLabels, ADefaultNameReadsInTheCurrentLanguageATypedNameNeverChanges)
{
    (void)waitFor(
        form->submit({.label = "  ", .keyId = "KEY1", .issuerId = "issuer", .privateKey = "-----PEM 1-----"}));
    (void)waitFor(
        form->submit({.label = "Studio", .keyId = "KEY2", .issuerId = "issuer", .privateKey = "-----PEM 2-----"}));
    // The blank label, trimmed to nothing, is stored as the default key with count 1, and the
    // typed one as Studio.
    const Args stored{{"KEY1", R"({"key":"connections.default_account_label","args":{"count":"1"}})"},
                      {"KEY2", "Studio"}};
    EXPECT_EQ(storedLabels(), stored);
    EXPECT_EQ(shownLabel("KEY1"), "Apple アカウント 1");
    EXPECT_EQ(shownLabel("KEY2"), "Studio");
    EXPECT_EQ(productLabels(), (Args{{"KEY1", "Apple アカウント 1"}, {"KEY2", "Studio"}}));

    switchLanguage(false);
    EXPECT_EQ(shownLabel("KEY1"), "Apple account 1");
    EXPECT_EQ(shownLabel("KEY2"), "Studio");
    std::vector<std::string> listed;
    // The form's list shows the same translated labels as the connections state.
    for (const AppConnection& shown : form->listedAccounts()) {
        listed.push_back(shown.label);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"Apple account 1", "Studio"}));
    EXPECT_EQ(productLabels(), (Args{{"KEY1", "Apple account 1"}, {"KEY2", "Studio"}}));

    // A write of every account of the store keeps what is stored, not the words shown.
    (void)waitFor(form->setPrimary(form->listedAccounts()[1]));
    EXPECT_EQ(storedLabels(), stored);

    switchLanguage(true);
    EXPECT_EQ(shownLabel("KEY1"), "Apple アカウント 1");
    EXPECT_EQ(shownLabel("KEY2"), "Studio");
}

TEST_F(AccountLabels, TheNextDefaultNameTakesTheNextNumberInTheStoredForm)
{
    (void)waitFor(form->submit({.label = "Studio", .keyId = "KEY1", .issuerId = "i", .privateKey = "P1"}));
    (void)waitFor(form->submit({.label = "", .keyId = "KEY2", .issuerId = "i", .privateKey = "P2"}));
    // The count is 2 because one account already exists, even though that account had a typed name
    // rather than a default.
    EXPECT_EQ(storedLabels().at("KEY2"), storedDefaultAccountLabel(2));
    EXPECT_EQ(shownLabel("KEY2"), "Apple アカウント 2");
}

TEST_F(AccountLabels, AnAccountHandedBackAsShownKeepsItsStoredLabelARenamedOneTakesTheNewName)
{
    (void)waitFor(form->submit({.label = "", .keyId = "KEY1", .issuerId = "i", .privateKey = "P1"}));
    ConnectionsController& connections = scope->connectionsProvider();
    AppConnection shown = connections.state().dataOrNull()->front();
    ASSERT_EQ(shown.label, "Apple アカウント 1");

    shown.connected = false;
    // The shown label is the translation of the stored default, so an upsert that changes only the
    // connected flag keeps the keyed text.
    waitFor(connections.upsert(shown));
    EXPECT_EQ(storedLabels().at("KEY1"), storedDefaultAccountLabel(1));

    shown.label = "Apple アカウント 1 (old)";
    // Any other label counts as a rename and replaces the stored default with the words given.
    waitFor(connections.upsert(shown));
    EXPECT_EQ(storedLabels().at("KEY1"), "Apple アカウント 1 (old)");
    EXPECT_EQ(shownLabel("KEY1"), "Apple アカウント 1 (old)");
}

TEST(AccountLabelInWords, OnlyAStoredDefaultLabelIsPutInWords)
{
    // Translates into English so the expected words are fixed.
    const TwoLanguages english{.japanese = false};
    struct Case {
        const char* what;
        StorePlatform platform;
        std::string label;
        std::string shown;
    };
    // Only text with the default key and a count made of digits as its only argument is put into
    // words, with the platform taken from the account. Typed text, words stored earlier, another
    // key, a missing or non-digit count, an extra argument and a brace are all shown as stored.
    const std::vector<Case> cases{
        {"default, App Store", StorePlatform::apple, storedDefaultAccountLabel(2), "Apple account 2"},
        {"default, Google Play", StorePlatform::google, storedDefaultAccountLabel(12), "Google account 12"},
        {"typed", StorePlatform::apple, "Studio", "Studio"},
        {"words stored before", StorePlatform::apple, "Apple アカウント 2", "Apple アカウント 2"},
        {"another key", StorePlatform::apple, storedUserText({.key = "apple", .args = {}}),
         storedUserText({.key = "apple", .args = {}})},
        {"no number", StorePlatform::apple, storedUserText({.key = kDefaultKey, .args = {}}),
         storedUserText({.key = kDefaultKey, .args = {}})},
        {"a number that is not digits", StorePlatform::apple,
         storedUserText({.key = kDefaultKey, .args = {{"count", "2x"}}}),
         storedUserText({.key = kDefaultKey, .args = {{"count", "2x"}}})},
        {"another argument", StorePlatform::apple,
         storedUserText({.key = kDefaultKey, .args = {{"count", "2"}, {"platform", "google"}}}),
         storedUserText({.key = kDefaultKey, .args = {{"count", "2"}, {"platform", "google"}}})},
        {"a brace typed", StorePlatform::apple, "{Studio}", "{Studio}"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        EXPECT_EQ(accountLabelInWords(account(entry.platform, entry.label), english), entry.shown);
    }
}

TEST(ConnectionsControllerLabels, ASwitchPutsTheLastReadAccountsInWordsWithoutReadingThemAgain)
{
    TwoLanguages language;
    FlakyLocalDatabase database;
    database.upsertConnection(account(StorePlatform::google, storedDefaultAccountLabel(3)));
    ConnectionsController controller(
        database, [&language](const std::string& key, const Args& args) { return language(key, args); });
    int changes = 0;
    QObject::connect(&controller, &Observable::changed, [&changes] { ++changes; });

    // Before the first read there is nothing to put in words; the read does it.
    language.japanese = false;
    // No accounts have been read yet, so retranslate publishes nothing and the state stays
    // loading. The first read then translates into English.
    controller.retranslate();
    EXPECT_TRUE(controller.state().isLoading());
    EXPECT_EQ(changes, 0);
    test::runOneTurn();
    ASSERT_TRUE(controller.state().hasData());
    EXPECT_EQ(controller.state().dataOrNull()->front().label, "Google account 3");

    // A database that cannot be read at the moment of the switch does not turn the list into an
    // error: the accounts read last are shown again.
    database.failNextConnectionLoads(1);
    language.japanese = true;
    changes = 0;
    controller.retranslate();
    // Exactly one change is published, carrying the Japanese words over the accounts read last.
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(controller.state().hasData());
    EXPECT_EQ(controller.state().dataOrNull()->front().label, "Google アカウント 3");
}

}  // namespace
}  // namespace ferrolin
