/*
 * Builds the help screen's topics once, in the fixed order of kTopics, and answers searches over
 * them. The constructor pairs each topic's text file, read in the user's locale, with its
 * translated group, title and subtitle, and drops the trailing line breaks of the text. search()
 * folds case on both the query and the translated fields, keeps topics that match, and groups them
 * in the order in which each group's first match appears. topicIds(), contactText() and copyText()
 * need no loaded model.
 */
#include "state/help/help_screen_model.h"

#include <QString>
#include <algorithm>
#include <array>

#include "foundation/text.h"
#include "logic/localized_text.h"

namespace ferrolin {

namespace {

// id names the topic's text file under assets/help, while group, title and subtitle are message
// keys handed to the translator. All four view string literals, so they stay valid for the whole
// program.
struct TopicKeys {
    std::string_view id;
    std::string_view group;
    std::string_view title;
    std::string_view subtitle;
};

// The order of this array sets the order of topics(), of topicIds() and of the groups that
// search() returns. For the full list those groups are getting started, features, troubleshooting
// and resources.
constexpr std::array<TopicKeys, 10> kTopics{{
    {"connect_stores", "help.getting_started_title", "onboarding_connection_title", "help.connect_app_stores_guide"},
    {"fetch_apps", "help.getting_started_title", "help.fetch_your_apps_title", "help.fetch_your_apps_subtitle"},
    {"ppp_pricing", "help.getting_started_title", "help.calculate_ppp_prices_title", "help.ppp_pricing_subtitle"},
    {"custom_strategies", "help.features_title", "help.custom_strategies_title", "help.custom_strategies_description"},
    {"price_preview", "help.features_title", "help.price_preview_title", "help.price_preview_description"},
    {"export_data", "help.features_title", "help.export_data_title", "help.export_data_subtitle"},
    {"connection_issues", "help.troubleshooting_title", "help.connection_issues_title",
     "help.connection_issues_subtitle"},
    {"api_errors", "help.troubleshooting_title", "help.api_errors_title", "help.api_errors_subtitle"},
    {"missing_countries", "help.troubleshooting_title", "help.missing_countries_title",
     "help.missing_countries_subtitle"},
    {"faq", "help.resources_title", "help.faq_title", "help.faq_subtitle"},
}};

// Case-folded for matching: translated titles are not ASCII in most locales.
QString folded(std::string_view text)
{
    // The explicit length means the view need not end in a null character. Both sides of every
    // comparison in search() go through this same folding.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded();
}

}  // namespace

const std::vector<std::string_view>& HelpScreenModel::topicIds()
{
    // Built once, on the first call, from kTopics. The views point at its literals, so the
    // returned reference stays valid.
    static const std::vector<std::string_view> ids = [] {
        std::vector<std::string_view> all;
        for (const TopicKeys& topic : kTopics) {
            all.push_back(topic.id);
        }
        return all;
    }();
    return ids;
}

HelpScreenModel::HelpScreenModel(const AssetBundle& assets, const MessageTranslator& translate, std::string_view locale)
{
    for (const TopicKeys& keys : kTopics) {
        // text.translated is stored on the topic as it is, so translated() can tell whether any
        // topic fell back.
        LocalizedText text = loadLocalizedText(assets, "assets/help", keys.id, locale);
        std::string content = std::move(text.text);
        // The files end with a line break; the topic's last line is its last line of text.
        while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) {
            content.pop_back();
        }
        // Every translation is called with no arguments, so the group, title and subtitle messages
        // take no placeholders.
        topics_.push_back(HelpTopic{.id = std::string(keys.id),
                                    .content = std::move(content),
                                    .group = translate(std::string(keys.group), {}),
                                    .subtitle = translate(std::string(keys.subtitle), {}),
                                    .title = translate(std::string(keys.title), {}),
                                    .translated = text.translated});
    }
}

bool HelpScreenModel::translated() const
{
    // The constructor adds one topic for each of the ten entries, so this is false as soon as any
    // one topic uses the English text.
    return std::all_of(topics_.begin(), topics_.end(), [](const HelpTopic& topic) { return topic.translated; });
}

std::vector<HelpTopicGroup> HelpScreenModel::search(std::string_view query) const
{
    // Trimming first means a query of only spaces becomes empty and lists every topic, like an
    // empty query.
    const QString needle = folded(trim(query));
    std::vector<HelpTopicGroup> groups;
    for (const HelpTopic& topic : topics_) {
        // A match on the group name alone lists the topic, so typing a group's name brings up all
        // of that group's topics.
        const bool listed = needle.isEmpty() || folded(topic.title).contains(needle)
            || folded(topic.subtitle).contains(needle) || folded(topic.group).contains(needle);
        if (!listed) {
            continue;
        }
        // Groups are matched by translated name with a linear scan, which is cheap for ten topics.
        // Two keys that translate to the same text end up in one group.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const HelpTopicGroup& candidate) { return candidate.name == topic.group; });
        if (group == groups.end()) {
            groups.push_back(HelpTopicGroup{.name = topic.group, .topics = {}});
            // push_back can invalidate earlier iterators, so the iterator is taken again from the
            // new end.
            group = std::prev(groups.end());
        }
        group->topics.push_back(topic);
    }
    return groups;
}

UserText HelpScreenModel::contactText(bool hasAddress)
{
    // The key depends only on the flag, and neither message gets arguments.
    return UserText{.key = hasAddress ? "help.contact_email" : "contact_no_address", .args = {}};
}

std::string HelpScreenModel::copyText(const HelpTopic& topic)
{
    // Because the constructor removed the text's trailing line breaks, the copied text ends on its
    // last line of content.
    return topic.title + "\n\n" + topic.content;
}

}  // namespace ferrolin
