#include <QCoreApplication>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../pricing_scope_fixture.h"
#include "fakes/apple_price_writing_harness.h"
#include "fakes/fake_subscription_prices.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/locale_format.h"
#include "foundation/text_form.h"
#include "logic/pricing_editor/intro_offer_rules.h"
#include "logic/pricing_editor/price_history_model.h"
#include "logic/pricing_editor/pricing_editor_rules.h"
#include "models/audit_log_entry.h"
#include "models/stored_user_text.h"
#include "services/apple/apple_introductory_offers.h"
#include "services/progress_service.h"
#include "state/pricing_editor/editor_store_writer.h"

// The editor's offer write against the fake App Store Connect server, through the real client:
// what the server receives, what the page is told and what the change history keeps.

namespace ferrolin {
namespace {

constexpr const char* kSubscriptionId = "6450000001";
constexpr const char* kConnectionId = "conn-1";

class RecordingSink : public EditorMessageSink {
public:
    void showEditorMessage(const UserText& message, EditorMessageTone) override { messages.push_back(message); }
    std::vector<UserText> messages;
};

// Keys with their arguments: "key|name=value|…".
std::string renderKey(const std::string& key, const std::map<std::string, std::string>& args)
{
    std::string text = key;
    for (const auto& [name, value] : args) {
        text += "|" + name + "=" + value;
    }
    return text;
}

Json upFrontMonth()
{
    return Json{{"duration", "ONE_MONTH"}, {"offerMode", "PAY_UP_FRONT"},
                {"numberOfPeriods", 1},    {"targetSubscriptionPlanType", "UPFRONT"},
                {"startDate", nullptr},    {"endDate", nullptr}};
}

AppleIntroductoryOfferConfiguration upFrontMonthConfiguration()
{
    return AppleIntroductoryOfferConfiguration{.offerMode = "PAY_UP_FRONT",
                                               .duration = "ONE_MONTH",
                                               .numberOfPeriods = 1,
                                               .targetSubscriptionPlanType = "UPFRONT",
                                               .startDate = std::nullopt,
                                               .endDate = std::nullopt};
}

class IntroOfferWriteTest : public test::PricingScopeTest {
protected:
    IntroOfferWriteTest()
    {
        harness.storeConnectionCredentials(kConnectionId);
        entity.name = "Pro Monthly";
    }

    AppScope& scope()
    {
        if (!scope_) {
            AppScope::Overrides given = overrides();
            // The scope borrows the harness's client, which talks to the fake server.
            given.appleClient = std::shared_ptr<AppleClient>(std::shared_ptr<void>(), &harness.writingClient);
            given.pricingNow = std::make_shared<FixedClock>(harness.clock.now());
            given.messageTranslator = &renderKey;
            scope_ = std::make_unique<AppScope>(std::move(given));
            writer_
                = std::make_unique<EditorStoreWriter>(*scope_, EditorStoreWriter::Options{.directDownloadMacOS = true});
        }
        return *scope_;
    }

    // A point of the editor's shared ladder: the price is one this subscription lists too, but
    // the id is not the subscription's own, so the store would refuse it.
    static std::string ladderId(const std::string& territory, double price)
    {
        return "ladder-" + territory + "-" + textFormValue(price);
    }

    // The territory's ladder at these prices, which the store lists for the subscription too.
    std::vector<ApplePricePoint> ladder(const std::string& territory, const std::vector<double>& prices)
    {
        store.addPricePoints(territory, prices);
        std::vector<ApplePricePoint> points;
        for (const double price : prices) {
            points.push_back(ApplePricePoint{.id = ladderId(territory, price), .customerPrice = price});
        }
        return points;
    }

    // The live offers and ladders of DEU, FRA and USA, as the editor holds them.
    AppleIntroOfferWriteRequest request()
    {
        AppleIntroOfferWriteRequest made;
        made.entity = entity;
        made.basePriceUsd = 4.99;
        made.introConfiguration = upFrontMonthConfiguration();
        made.planOffers = waitFor(harness.writingClient.fetchIntroductoryOffers(entity));
        made.strategyLabel = "PPP";
        for (const char* territory : {"DEU", "FRA", "USA"}) {
            made.ladders[territory] = ladder(territory, {0.99, 1.99, 2.99});
        }
        made.territoryNames = {{"DEU", "Germany"}, {"FRA", "France"}, {"USA", "United States"}};
        made.territoryCurrencies = {{"DEU", "EUR"}, {"FRA", "EUR"}, {"USA", "USD"}};
        return made;
    }

    bool write(const AppleIntroOfferWriteRequest& given)
    {
        (void)scope();
        return waitFor(writer_->updateAppleIntroductoryOffers(given, &sink));
    }

    std::optional<ProgressState> operation()
    {
        for (const ProgressState& state : scope().progressServiceProvider().operations()) {
            if (state.id == priceUpdateOperationId(entity)) {
                return state;
            }
        }
        return std::nullopt;
    }

    // "<territory> <price point>" of every offer the server was sent.
    std::vector<std::string> postedOffers() const
    {
        std::vector<std::string> posted;
        for (const Json& body : store.postedBodies()) {
            const Json& relationships = body["data"]["relationships"];
            posted.push_back(relationships["territory"]["data"]["id"].get<std::string>() + " "
                             + relationships["subscriptionPricePoint"]["data"]["id"].get<std::string>());
        }
        return posted;
    }

    ApplePriceWritingHarness harness;  // now is 2026-03-01 12:00 UTC
    FakeSubscriptionPrices store{harness.server, kSubscriptionId};
    PricingEntity entity = test::appleProduct(EntityType::subscription, kSubscriptionId, kConnectionId);
    RecordingSink sink;
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<EditorStoreWriter> writer_;
};

// Suggestions cover three territories but the plan sells in two: only those two are sent, each
// at the subscription's own point of the suggested price, and the message tells whether the
// offers start now or on their start date.
TEST_F(IntroOfferWriteTest, SendsOnlyThePlansTerritoriesAndSaysWhenTheOffersStart)
{
    struct Case {
        const char* name;
        std::optional<DateTime> start;
        std::string message;
    };
    const DateTime start = DateTime::utc(2026, 3, 10);
    const std::vector<Case> cases{
        {"now", std::nullopt, "feature_ux.pricing_editor.intro_updated"},
        {"scheduled", start,
         "feature_ux.pricing_editor.intro_scheduled|date=" + formatShortDate(start, formatLocale())},
    };
    store.addPlanAvailability("UPFRONT", {"FRA", "USA"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppleIntroOfferWriteRequest given = request();
        given.introConfiguration.startDate = c.start;
        given.planTerritories = std::set<std::string>{"FRA", "USA"};
        given.introSuggestionsEnabled = true;
        PricingComputation suggestions;
        for (const char* territory : {"DEU", "FRA", "USA"}) {
            TerritoryPricing row;
            row.iso3Code = territory;
            row.newPricePoint = given.ladders[territory][1];
            suggestions.rows.push_back(row);
        }
        given.introSuggestions = suggestions;
        const std::size_t postedBefore = store.postedBodies().size();

        EXPECT_TRUE(write(given));

        const std::vector<std::string> posted = postedOffers();
        EXPECT_EQ(std::vector<std::string>(posted.begin() + static_cast<std::ptrdiff_t>(postedBefore), posted.end()),
                  (std::vector<std::string>{"FRA " + store.pricePointId("FRA", 1.99),
                                            "USA " + store.pricePointId("USA", 1.99)}));
        ASSERT_FALSE(sink.messages.empty());
        EXPECT_EQ(renderKey(sink.messages.back().key, sink.messages.back().args), c.message);
        const std::optional<ProgressState> state = operation();
        ASSERT_TRUE(state);
        EXPECT_TRUE(state->isCompleted);
        EXPECT_TRUE(state->success);
    }
}

// The store reports each territory by its code; the step the progress shows names it as the user
// reads it.
TEST_F(IntroOfferWriteTest, TheStepNamesEachTerritoryByItsName)
{
    store.addPlanAvailability("UPFRONT", {"FRA", "USA"});
    AppleIntroOfferWriteRequest given = request();
    given.planTerritories = std::set<std::string>{"FRA", "USA"};
    given.introSuggestionsEnabled = true;
    PricingComputation suggestions;
    for (const char* territory : {"FRA", "USA"}) {
        TerritoryPricing row;
        row.iso3Code = territory;
        row.newPricePoint = given.ladders[territory][1];
        suggestions.rows.push_back(row);
    }
    given.introSuggestions = suggestions;
    std::set<std::string> steps;
    const QMetaObject::Connection watching
        = QObject::connect(&scope().progressServiceProvider(), &ProgressService::changed, [this, &steps] {
              if (const std::optional<ProgressState> state = operation(); state && state->currentStepDescription) {
                  steps.insert(*state->currentStepDescription);
              }
          });

    EXPECT_TRUE(write(given));
    QObject::disconnect(watching);

    const std::string step = "feature_ux.pricing_editor.territory_progress|territory=";
    EXPECT_TRUE(steps.contains(step + "France")) << testing::PrintToString(steps);
    EXPECT_TRUE(steps.contains(step + "United States")) << testing::PrintToString(steps);
    for (const std::string& shown : steps) {
        EXPECT_EQ(shown.find("=FRA"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("=USA"), std::string::npos) << shown;
    }
}

TEST_F(IntroOfferWriteTest, SendsNothingForABadDateRangeOrWhenNothingChanges)
{
    store.addPlanAvailability("UPFRONT", {"DEU", "FRA", "USA"});
    store.addIntroductoryOffer("fra", "FRA", store.pricePointId("FRA", 1.99), 1.99, upFrontMonth());

    AppleIntroOfferWriteRequest backwards = request();
    backwards.introOverrides = {{"FRA", ladderId("FRA", 2.99)}};
    backwards.introConfiguration.startDate = DateTime::utc(2026, 3, 10);
    backwards.introConfiguration.endDate = DateTime::utc(2026, 3, 10);
    EXPECT_FALSE(write(backwards));
    ASSERT_EQ(sink.messages.size(), 1U);
    EXPECT_EQ(sink.messages[0].key, "pricing_editor.errors.invalid_date_range");
    EXPECT_EQ(harness.server.requestCount("POST", AppleIntroductoryOffers::kOffersPath), 0);
    EXPECT_FALSE(operation());

    // The live offer as it already is.
    AppleIntroOfferWriteRequest unchanged = request();
    unchanged.introOverrides = {{"FRA", ladderId("FRA", 1.99)}};
    EXPECT_FALSE(write(unchanged));
    EXPECT_EQ(sink.messages.back().key, "pricing_editor.messages.no_intro_offer_changes");
    EXPECT_TRUE(store.writes().empty());
    EXPECT_TRUE(database->loadAuditLogs(10, 0).empty());
    // Said once, by the page: no card stays behind to say it again.
    EXPECT_FALSE(operation());
}

// A free trial has no price: it goes to every territory of the plan without a price point, as
// one period of its duration whatever count was chosen before; a territory that already has it
// is left alone, and once every one has it nothing is sent and the page says so once.
TEST_F(IntroOfferWriteTest, AFreeTrialGoesToEveryTerritoryOfThePlanWithoutAPrice)
{
    store.addPlanAvailability("UPFRONT", {"DEU", "FRA", "USA"});
    AppleIntroOfferWriteRequest trial = request();
    trial.planTerritories = std::set<std::string>{"DEU", "FRA", "USA"};
    IntroOfferState state;
    state.introductoryOfferMode = "FREE_TRIAL";
    state.introductoryOfferDuration = "ONE_WEEK";
    state.introductoryOfferPeriods = 3;
    trial.introConfiguration = introConfiguration(state);
    EXPECT_EQ(trial.introConfiguration.numberOfPeriods, 1);

    EXPECT_TRUE(write(trial));

    std::vector<std::string> territories;
    for (const Json& body : store.postedBodies()) {
        const Json& data = body["data"];
        territories.push_back(data["relationships"]["territory"]["data"]["id"].get<std::string>());
        EXPECT_FALSE(data["relationships"].contains("subscriptionPricePoint"));
        EXPECT_EQ(data["attributes"]["offerMode"], "FREE_TRIAL");
        EXPECT_EQ(data["attributes"]["numberOfPeriods"], 1);
    }
    EXPECT_EQ(territories, (std::vector<std::string>{"DEU", "FRA", "USA"}));
    ASSERT_FALSE(sink.messages.empty());
    EXPECT_EQ(sink.messages.back().key, "feature_ux.pricing_editor.intro_updated");
    ASSERT_TRUE(operation());
    EXPECT_TRUE(operation()->success);
    ASSERT_EQ(database->loadAuditLogs(10, 0).size(), 1U);

    // The same free trial again: the store has it everywhere.
    const std::size_t posted = store.postedBodies().size();
    AppleIntroOfferWriteRequest again = trial;
    again.planOffers = waitFor(harness.writingClient.fetchIntroductoryOffers(entity));
    const std::size_t said = sink.messages.size();
    EXPECT_FALSE(write(again));
    EXPECT_EQ(store.postedBodies().size(), posted);
    ASSERT_EQ(sink.messages.size(), said + 1);
    EXPECT_EQ(sink.messages.back().key, "pricing_editor.messages.no_intro_offer_changes");
}

// One of three offers is refused: the history says so for that territory only, and keeps the
// offer made where none was live as created, without an old price.
TEST_F(IntroOfferWriteTest, ARefusedOfferFailsOnlyItsTerritoryAndACreatedOfferReadsNew)
{
    store.addPlanAvailability("UPFRONT", {"DEU", "FRA", "USA"});
    store.addIntroductoryOffer("deu", "DEU", store.pricePointId("DEU", 1.99), 1.99, upFrontMonth());
    store.addIntroductoryOffer("fra", "FRA", store.pricePointId("FRA", 1.99), 1.99, upFrontMonth());
    // The first offer sent is Germany's.
    harness.server.enqueue("POST", AppleIntroductoryOffers::kOffersPath,
                           FakeAppStoreConnect::errorResponse(409, "ENTITY_ERROR", "The request entity is invalid.",
                                                              "An offer for this territory is not allowed."));
    AppleIntroOfferWriteRequest given = request();
    given.introOverrides
        = {{"DEU", ladderId("DEU", 2.99)}, {"FRA", ladderId("FRA", 2.99)}, {"usa", ladderId("USA", 0.99)}};

    EXPECT_FALSE(write(given));

    const std::vector<AuditLogEntry> stored = database->loadAuditLogs(10, 0);
    ASSERT_EQ(stored.size(), 1U);
    const AuditLogEntry& entry = stored[0];
    EXPECT_FALSE(entry.success);
    ASSERT_EQ(sink.messages.size(), 1U);
    const std::optional<ProgressState> state = operation();
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->isCompleted);
    EXPECT_FALSE(state->success);
    // France and the United States were taken, Germany refused: the card and the message say the
    // write was partial, never that it failed; the history stores no sentence, only what each line
    // did.
    EXPECT_EQ(sink.messages[0].key, "write_outcome.app_store.partly_written");
    const std::string closing = state->completionMessage.value_or("");
    EXPECT_TRUE(closing.starts_with("write_outcome.app_store.partly_written")) << closing;
    EXPECT_EQ(entry.summary, "");
    struct Line {
        std::string code;
        double oldPrice;
        double newPrice;
        WriteLineState state;
        bool created;
    };
    const std::vector<Line> expected{{"DEU", 1.99, 2.99, WriteLineState::refused, false},
                                     {"FRA", 1.99, 2.99, WriteLineState::written, false},
                                     {"USA", 0.0, 0.99, WriteLineState::written, true}};
    ASSERT_EQ(entry.changes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const AuditLogChange& change = entry.changes[i];
        SCOPED_TRACE(change.countryCode);
        EXPECT_EQ(change.countryCode, expected[i].code);
        EXPECT_DOUBLE_EQ(change.oldPrice, expected[i].oldPrice);
        EXPECT_DOUBLE_EQ(change.newPrice, expected[i].newPrice);
        EXPECT_EQ(change.outcome.state, expected[i].state);
        EXPECT_EQ(change.created, expected[i].created);
        EXPECT_EQ(change.entityId, entity.id);
    }
    // App Store Connect refused the offer (409): a refusal, not a failure on its side.
    EXPECT_EQ(entry.changes[0].outcome.reasonCode, "store_refused");
    EXPECT_EQ(entry.changes[1].outcome.reasonCode, std::nullopt);
    EXPECT_EQ(entry.changes[2].currencyCode, "USD");
    EXPECT_EQ(priceChangeMoveText(entry.changes[2], renderKey), "feature_ux.pricing_editor.created_change");

    // The store kept what the history says: France and the United States at the new price,
    // Germany at its old offer.
    std::map<std::string, std::string> live;
    for (const AppleIntroductoryOffer& offer : waitFor(harness.writingClient.fetchIntroductoryOffers(entity))) {
        live[offer.territory] = offer.pricePointId;
    }
    EXPECT_EQ(live,
              (std::map<std::string, std::string>{{"DEU", store.pricePointId("DEU", 1.99)},
                                                  {"FRA", store.pricePointId("FRA", 2.99)},
                                                  {"USA", store.pricePointId("USA", 0.99)}}));
}

}  // namespace
}  // namespace ferrolin
