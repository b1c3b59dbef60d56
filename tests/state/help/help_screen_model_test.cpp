/*
 * Tests HelpScreenModel against the shipped asset directory. The fixture's translator looks up
 * topic titles in the shipped English translation file by walking the key's dotted parts. The
 * tests cover search by title, subtitle or group; the contact card's text; the layout of each
 * topic and its copy text; and which language the topics are shown in, falling back to English.
 */
#include "state/help/help_screen_model.h"

#include <gtest/gtest.h>

#include "fakes/english_help_assets.h"
#include "foundation/asset_bundle.h"
#include "foundation/json.h"
#include "foundation/text.h"
#include "logic/help/help_text_grammar.h"

namespace ferrolin {
namespace {

// The shipped topic texts, with titles translated from the shipped English file.
class HelpScreen : public ::testing::Test {
protected:
    // Members are built in the order they are declared: shipped_, then english_, then model_. So
    // the English file is loaded before the model's translator can read it.
    HelpScreen()
        : english_(parseJson(shipped_.loadString("assets/translations/en-US.json")))
        , model_(
              shipped_,
              [this](const std::string& key, const std::map<std::string, std::string>&) {
                  // Each dotted part of the key picks one child, so the key "a.b" reads
                  // english_["a"]["b"]. The argument map is ignored.
                  const Json* node = &english_;
                  for (const std::string& part : split(key, ".")) {
                      node = &node->at(part);
                  }
                  return node->get<std::string>();
              },
              "en-US")
    { }

    // Turns the groups into pairs of group name and topic ids, so both the group order and the
    // topic order are compared.
    static std::vector<std::pair<std::string, std::vector<std::string>>>
    idsOf(const std::vector<HelpTopicGroup>& groups)
    {
        std::vector<std::pair<std::string, std::vector<std::string>>> ids;
        for (const HelpTopicGroup& group : groups) {
            ids.emplace_back(group.name, std::vector<std::string>{});
            for (const HelpTopic& topic : group.topics) {
                ids.back().second.push_back(topic.id);
            }
        }
        return ids;
    }

    // The literals join into one path to the parent of the assets directory, so paths that start
    // with "assets/" resolve against it.
    DirectoryAssetBundle shipped_{FERROLIN_ASSETS_DIR "/.."};
    Json english_;
    HelpScreenModel model_;
};

TEST_F(HelpScreen, SearchListsTheTopicsWhoseTitleSubtitleOrGroupHoldsTheQueryGroupedInTopicOrder)
{
    using Groups = std::vector<std::pair<std::string, std::vector<std::string>>>;
    EXPECT_EQ(idsOf(model_.search("api")), (Groups{{"Troubleshooting", {"api_errors"}}}));
    // The query is trimmed and matched without regard to case: "  App " finds two topics of one
    // group.
    EXPECT_EQ(idsOf(model_.search("  App ")), (Groups{{"Getting started", {"connect_stores", "fetch_apps"}}}));
    // "TROUBLE" matches the group name, so every topic in Troubleshooting is listed, even where
    // its own title does not hold the word.
    EXPECT_EQ(idsOf(model_.search("TROUBLE")),
              (Groups{{"Troubleshooting", {"connection_issues", "api_errors", "missing_countries"}}}));
    EXPECT_TRUE(model_.search("zzz").empty());

    // An empty query lists every group, four of them, in topic order.
    const Groups all = idsOf(model_.search(""));
    ASSERT_EQ(all.size(), 4U);
    EXPECT_EQ(all[0], (Groups::value_type{"Getting started", {"connect_stores", "fetch_apps", "ppp_pricing"}}));
    EXPECT_EQ(all[3], (Groups::value_type{"Resources", {"faq"}}));
}

// A build without a support address promises no mail: the card says whom to ask instead.
TEST_F(HelpScreen, TheContactCardNamesTheMailOnlyWhereTheBuildHasAnAddress)
{
    EXPECT_EQ(HelpScreenModel::contactText(true), (UserText{.key = "help.contact_email", .args = {}}));
    // Without an address the key has no "help." prefix, unlike the key used when there is an
    // address.
    EXPECT_EQ(HelpScreenModel::contactText(false), (UserText{.key = "contact_no_address", .args = {}}));
}

TEST_F(HelpScreen, EveryTopicOpensWithItsTitleInCapitalsAndCopiesTitleThenTextUnchanged)
{
    ASSERT_EQ(model_.topics().size(), 10U);
    for (const HelpTopic& topic : model_.topics()) {
        SCOPED_TRACE(topic.id);
        // The first line must be a heading by the help grammar and already in upper case. The
        // content must not end with a newline.
        const std::string firstLine = split(topic.content, "\n").front();
        EXPECT_EQ(classifyHelpLine(firstLine).kind, HelpLineKind::heading);
        EXPECT_EQ(firstLine, toUpperAscii(firstLine));
        EXPECT_FALSE(topic.content.ends_with("\n"));
        // The copy text is the title, a blank line, then the content unchanged.
        EXPECT_EQ(HelpScreenModel::copyText(topic), topic.title + "\n\n" + topic.content);
    }
}

// Japanese topics ship in Japanese, laid out by the same grammar; a language without its own
// topics reads them in English, and the model says so.
TEST_F(HelpScreen, TopicsComeInTheUsersLanguageWhereTheyShipElseInEnglishMarkedSo)
{
    // This translator returns the key as the title, so these models need no translation file.
    const auto title = [](const std::string& key, const std::map<std::string, std::string>&) { return key; };
    const HelpScreenModel japanese(shipped_, title, "ja-JP");
    const test::EnglishHelpAssets englishOnly(shipped_);
    // The English-only assets wrap the shipped bundle. The same "de-DE" model over the full bundle
    // (see below) is expected to report translated.
    const HelpScreenModel german(englishOnly, title, "de-DE");
    EXPECT_TRUE(model_.translated());
    EXPECT_TRUE(japanese.translated());
    EXPECT_TRUE(HelpScreenModel(shipped_, title, "de-DE").translated());
    EXPECT_FALSE(german.translated());
    ASSERT_EQ(japanese.topics().size(), model_.topics().size());
    for (std::size_t index = 0; index < model_.topics().size(); ++index) {
        const HelpTopic& english = model_.topics()[index];
        SCOPED_TRACE(english.id);
        const HelpTopic& inJapanese = japanese.topics()[index];
        // Japanese content must differ from the English but still open with a heading.
        EXPECT_NE(inJapanese.content, english.content);
        EXPECT_EQ(classifyHelpLine(split(inJapanese.content, "\n").front()).kind, HelpLineKind::heading);
        // Every link of the English topic is there too, as the same kind of line.
        for (const std::string& line : split(english.content, "\n")) {
            if (classifyHelpLine(line).kind == HelpLineKind::link) {
                // Each English link line must appear word for word in the Japanese content.
                EXPECT_TRUE(contains(inJapanese.content, line)) << line;
            }
        }
        // Without German topics, each one carries the English content and is marked not
        // translated.
        EXPECT_EQ(german.topics()[index].content, english.content);
        EXPECT_FALSE(german.topics()[index].translated);
    }
}

}  // namespace
}  // namespace ferrolin
