/*
 * Tests the pricing edit snapshot's JSON writer and reader, its content fingerprint and its text
 * form. minimalJson gives the keys a reader needs, and fullSnapshot sets every field to a value
 * other than its default. The writer test fixes the exact compact JSON, and the round-trip test
 * feeds writer output back to the reader. The table tests each start from a fresh copy of
 * minimalJson, apply one edit, and compare either with a defaults snapshot or with an exact error
 * text. The fingerprint test separates fields that count as content from capture time and
 * description.
 */
#include "models/pricing_edit_snapshot.h"

#include <functional>

#include <gtest/gtest.h>

#include "../support/core_test_support.h"
#include "foundation/json.h"
#include "models/pricing_edit_snapshot_json.h"

namespace ferrolin {
namespace {

// Reading this must give PricingOptions{}, since the defaults snapshot in the table test leaves
// options unset and still compares equal.
const char* const kDefaultOptionsJson
    = R"({"baseCountryCode":"US","basePricePointId":"","minBasePrice":0.0,"smoothingExponent":1.0,)"
      R"("useNearestRank":false,"preferredEnding":null})";

// The keys a reader cannot do without; every case below adds to or replaces them.
Json minimalJson()
{
    Json json = Json::object();
    json["entityKey"] = "apple::c1::app|subscription|42";
    // The options object is itself required; the reject table shows that a string in its place
    // fails.
    json["options"] = parseJson(kDefaultOptionsJson);
    json["strategyKey"] = "ppp";
    return json;
}

// Every field is set, times are UTC and capturedAt carries 250 ms, so the writer test sees every
// key with a value and the round trip can compare equal.
PricingEditSnapshot fullSnapshot()
{
    return PricingEditSnapshot{.entityKey = "apple::c1::app|subscription|42",
                               .options = PricingOptions{.baseCountryCode = "DE",
                                                         .basePricePointId = "p10",
                                                         .minBasePrice = 0.5,
                                                         .smoothingExponent = 0.75,
                                                         .useNearestRank = true,
                                                         .preferredEnding = 0.99},
                               .strategyKey = "custom:abc",
                               // Inserted out of order on purpose: the JSON lists them by code.
                               .overridesByIso3 = {{"USA", {.id = "u1", .customerPrice = 4.99}},
                                                   {"BRA", {.id = "b1", .customerPrice = 19.9}},
                                                   {"DEU", {.id = "d1", .customerPrice = 5.0}}},
                               .preserveCurrentPrices = false,
                               .startDate = DateTime::utc(2025, 3, 1),
                               .editorMode = PricingEditorMode::introductory,
                               .introductoryOfferMode = "FREE_TRIAL",
                               .introductoryOfferDuration = "ONE_WEEK",
                               .introductoryOfferPeriods = 2,
                               .introductoryTargetPlanType = "MONTHLY",
                               .introductoryEndDate = DateTime::utc(2025, 4, 1, 12, 30),
                               .capturedAt = DateTime::utc(2025, 2, 1, 9, 15, 0, 250),
                               .descriptionCode = "feature_ux.pricing_editor.pricing_change",
                               .descriptionArgs = {{"territory", "DEU"}}};
}

TEST(PricingEditSnapshot, EditorModeNamesRoundTrip)
{
    // Each name in kPricingEditorModeNames must map back to its own value through the parser. The
    // text form prefixes the type name, while the JSON stores the bare name, as the writer test
    // shows.
    test::expectNamesRoundTrip(kPricingEditorModeNames, pricingEditorModeFromName);
    EXPECT_EQ(describe(PricingEditorMode::introductory), "PricingEditorMode.introductory");
}

TEST(PricingEditSnapshot, WritesKeysInFieldOrderWithOverridesByCode)
{
    // Keys follow the field declaration order. Overrides come out sorted by ISO3 code (BRA, DEU,
    // USA) whatever the insertion order, whole doubles keep a decimal (5.0), and dates are UTC ISO
    // strings with milliseconds, such as capturedAt's 250 ms written as .250Z.
    EXPECT_EQ(compactText(pricingEditSnapshotToJson(fullSnapshot())),
              R"({"entityKey":"apple::c1::app|subscription|42",)"
              R"("options":{"baseCountryCode":"DE","basePricePointId":"p10","minBasePrice":0.5,)"
              R"("smoothingExponent":0.75,"useNearestRank":true,"preferredEnding":0.99},)"
              R"("strategyKey":"custom:abc",)"
              R"("overridesByIso3":{"BRA":{"id":"b1","customerPrice":19.9},)"
              R"("DEU":{"id":"d1","customerPrice":5.0},"USA":{"id":"u1","customerPrice":4.99}},)"
              R"("preserveCurrentPrices":false,"startDate":"2025-03-01T00:00:00.000Z",)"
              R"("editorMode":"introductory","introductoryOfferMode":"FREE_TRIAL",)"
              R"("introductoryOfferDuration":"ONE_WEEK","introductoryOfferPeriods":2,)"
              R"("introductoryTargetPlanType":"MONTHLY","introductoryEndDate":"2025-04-01T12:30:00.000Z",)"
              R"("capturedAt":"2025-02-01T09:15:00.250Z",)"
              R"("descriptionCode":"feature_ux.pricing_editor.pricing_change",)"
              R"("descriptionArgs":{"territory":"DEU"}})");
}

TEST(PricingEditSnapshot, RoundTripsWhenTimesAreUtc)
{
    const PricingEditSnapshot snapshot = fullSnapshot();
    // The full snapshot must survive a write and a read unchanged.
    EXPECT_EQ(pricingEditSnapshotFromJson(pricingEditSnapshotToJson(snapshot)), snapshot);
    // The minimal snapshot is read first, so absent fields already hold the reader's defaults, and
    // then it must survive a second trip.
    const PricingEditSnapshot minimal = pricingEditSnapshotFromJson(minimalJson());
    EXPECT_EQ(pricingEditSnapshotFromJson(pricingEditSnapshotToJson(minimal)), minimal);
}

TEST(PricingEditSnapshot, ReaderDefaultsTable)
{
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
        std::function<void(PricingEditSnapshot&)> expect;  // applied to the defaults
    };
    // Each case edits the JSON and then edits the defaults copy the same way the reader should. An
    // empty expect lambda means the result must equal the defaults exactly.
    const std::vector<Case> cases{
        {"only the required keys", [](Json&) {}, [](PricingEditSnapshot&) {}},
        {"nulls read as absent",
         [](Json& json) {
             for (const char* key : {"overridesByIso3", "preserveCurrentPrices", "editorMode", "capturedAt",
                                     "descriptionCode", "descriptionArgs", "introductoryOfferPeriods"}) {
                 // Every one of these keys reads a null the same as a missing key; none of them is
                 // required.
                 json[key] = nullptr;
             }
         },
         [](PricingEditSnapshot&) {}},
        {"empty, unparseable and non-text dates read as none",
         [](Json& json) {
             json["startDate"] = "";
             json["introductoryEndDate"] = "next week";
             json["capturedAt"] = 1700000000;
         },
         [](PricingEditSnapshot&) {}},
        {"a date without a zone stays local", [](Json& json) { json["startDate"] = "2025-03-01T08:00:00"; },
         [](PricingEditSnapshot& s) { s.startDate = DateTime::local(2025, 3, 1, 8); }},
        {"a date with an offset reads as UTC", [](Json& json) { json["capturedAt"] = "2025-03-01T08:00:00+02:00"; },
         [](PricingEditSnapshot& s) { s.capturedAt = DateTime::utc(2025, 3, 1, 6); }},
        {"stored values win over the defaults",
         [](Json& json) {
             json["preserveCurrentPrices"] = false;
             json["editorMode"] = "introductory";
             // 3.0 is accepted as the integer 3 because it has no fraction; the reject test shows
             // that 1.5 fails.
             json["introductoryOfferPeriods"] = 3.0;
             json["descriptionCode"] = "x.y";
         },
         [](PricingEditSnapshot& s) {
             s.preserveCurrentPrices = false;
             s.editorMode = PricingEditorMode::introductory;
             s.introductoryOfferPeriods = 3;
             s.descriptionCode = "x.y";
         }},
    };
    // These are what the reader fills in when only minimalJson's keys are present:
    // preserveCurrentPrices true, standard mode, capturedAt at the epoch and descriptionCode
    // draft.restored.
    const PricingEditSnapshot defaults{.entityKey = "apple::c1::app|subscription|42",
                                       .strategyKey = "ppp",
                                       .preserveCurrentPrices = true,
                                       .editorMode = PricingEditorMode::standard,
                                       .capturedAt = DateTime::fromMicrosecondsSinceEpoch(0),
                                       .descriptionCode = "draft.restored"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh minimal JSON and a fresh copy of the defaults, so one
        // case's edits never leak into the next.
        Json json = minimalJson();
        c.edit(json);
        PricingEditSnapshot expected = defaults;
        c.expect(expected);
        // On a mismatch, the streamed text form shows the whole snapshot that was read.
        EXPECT_EQ(pricingEditSnapshotFromJson(json), expected) << describe(pricingEditSnapshotFromJson(json));
    }
}

TEST(PricingEditSnapshot, ReaderRejectsMalformedValues)
{
    struct Case {
        std::function<void(Json&)> edit;
        std::string error;
    };
    // Two error shapes appear. Missing keys, unknown names and out-of-range values carry a
    // FormatException prefix. Type mismatches read "Expected X for key but found Y", and the key
    // named is the innermost one, such as DEU or count.
    const std::vector<Case> cases{
        {[](Json& json) { json["editorMode"] = "bulk"; }, "FormatException: Unknown PricingEditorMode name \"bulk\""},
        {[](Json& json) { json.erase("strategyKey"); }, "FormatException: Missing required key \"strategyKey\""},
        {[](Json& json) { json["options"] = "US"; }, "Expected object for \"options\" but found string"},
        {[](Json& json) { json["options"]["minBasePrice"] = "0"; },
         "Expected number for \"minBasePrice\" but found string"},
        {[](Json& json) {
             // An override object that lacks customerPrice fails on that nested key.
             json["overridesByIso3"] = {{"DEU", {{"id", "d1"}}}};
         },
         "FormatException: Missing required key \"customerPrice\""},
        {[](Json& json) {
             // An override must be an object; a bare id string is rejected under its ISO3 key.
             json["overridesByIso3"] = {{"DEU", "d1"}};
         },
         "Expected object for \"DEU\" but found string"},
        {[](Json& json) { json["preserveCurrentPrices"] = 1; },
         "Expected boolean for \"preserveCurrentPrices\" but found number"},
        {[](Json& json) { json["introductoryOfferPeriods"] = 1.5; },
         "Expected integer for \"introductoryOfferPeriods\" but found number"},
        {[](Json& json) { json["introductoryOfferPeriods"] = 1LL << 40; },
         "FormatException: Value out of range for \"introductoryOfferPeriods\""},
        {[](Json& json) {
             json["descriptionArgs"] = {{"count", 3}};
         },
         "Expected string for \"count\" but found number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Json json = minimalJson();
        c.edit(json);
        // thrownText yields the text of the thrown exception, which is compared whole, prefix
        // included.
        EXPECT_EQ(test::thrownText([&json] { (void)pricingEditSnapshotFromJson(json); }), c.error);
    }
}

TEST(PricingEditSnapshot, FingerprintIgnoresCaptureTimeAndDescriptionOnly)
{
    const PricingEditSnapshot base = fullSnapshot();
    PricingEditSnapshot recaptured = base;
    // Recapturing means a later capture time, the restored description code and no args.
    recaptured.capturedAt = base.capturedAt.addDays(3);
    recaptured.descriptionCode = "draft.restored";
    recaptured.descriptionArgs = {};
    // The snapshot is now unequal to base, yet its fingerprint is the same, so a matching
    // fingerprint means matching content rather than identical snapshots.
    EXPECT_NE(recaptured, base);
    EXPECT_EQ(recaptured.contentFingerprint(), base.contentFingerprint());

    // Each edit changes one content field, including clearing an optional, and each must change
    // the fingerprint.
    const std::vector<std::pair<const char*, std::function<void(PricingEditSnapshot&)>>> contentEdits{
        {"override price", [](PricingEditSnapshot& s) { s.overridesByIso3["USA"].customerPrice = 5.99; }},
        {"preferred ending", [](PricingEditSnapshot& s) { s.options.preferredEnding.reset(); }},
        {"start date", [](PricingEditSnapshot& s) { s.startDate = s.startDate->addDays(1); }},
        {"offer periods", [](PricingEditSnapshot& s) { s.introductoryOfferPeriods = 3; }},
        {"end date", [](PricingEditSnapshot& s) { s.introductoryEndDate.reset(); }},
    };
    for (const auto& [name, edit] : contentEdits) {
        SCOPED_TRACE(name);
        PricingEditSnapshot edited = base;
        edit(edited);
        // Each edit is applied to a fresh copy of base, so every case differs from base in exactly
        // one field.
        EXPECT_NE(edited.contentFingerprint(), base.contentFingerprint());
    }
}

TEST(PricingEditSnapshot, TextFormNamesEveryField)
{
    const PricingEditSnapshot snapshot{.entityKey = "google::none::pkg|subscription|p|b",
                                       .strategyKey = "ppp",
                                       .overridesByIso3 = {{"FRA", {.id = "f", .customerPrice = 2}}},
                                       .descriptionCode = "draft.restored",
                                       .descriptionArgs = {{"n", "1"}}};
    // Fields left unset print their defaults: options with US and an empty price point id, null
    // optionals, and capturedAt at the epoch. A customerPrice of 2 prints as 2.0.
    EXPECT_EQ(describe(snapshot),
              "PricingEditSnapshot(entityKey: google::none::pkg|subscription|p|b, options: "
              "PricingOptions(baseCountryCode: US, basePricePointId: , minBasePrice: 0.0, smoothingExponent: 1.0, "
              "useNearestRank: false, preferredEnding: null), strategyKey: ppp, overridesByIso3: "
              "{FRA: ApplePricePoint(id: f, customerPrice: 2.0)}, preserveCurrentPrices: true, startDate: null, "
              "editorMode: PricingEditorMode.standard, introductoryOfferMode: null, introductoryOfferDuration: null, "
              "introductoryOfferPeriods: null, introductoryTargetPlanType: null, introductoryEndDate: null, "
              "capturedAt: 1970-01-01T00:00:00.000Z, descriptionCode: draft.restored, descriptionArgs: {n: 1})");
}

}  // namespace
}  // namespace ferrolin
