#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "logic/message_translator.h"
#include "models/user_text.h"

namespace ferrolin {

class AssetBundle;

// One built-in help topic: its text in the user's language (assets/help/<locale>/<id>.txt) or,
// where none ships, in English (assets/help/<id>.txt), and its translated group, subtitle and
// title.
struct HelpTopic {
    std::string id;
    std::string content;
    std::string group;
    std::string subtitle;
    std::string title;
    // False when the English text stands in for the user's language.
    bool translated = true;

    bool operator==(const HelpTopic&) const = default;
};

struct HelpTopicGroup {
    std::string name;
    std::vector<HelpTopic> topics;

    bool operator==(const HelpTopicGroup&) const = default;
};

// The help screen's ten topics in their fixed order, and the search over them.
class HelpScreenModel {
public:
    // The ids of the topics in order (also the names of their text files).
    [[nodiscard]] static const std::vector<std::string_view>& topicIds();

    // Reads every topic text in the language of `locale` (a BCP 47 tag) through `assets`
    // (AssetError when not even the English one ships) and translates the titles with `translate`.
    HelpScreenModel(const AssetBundle& assets, const MessageTranslator& translate, std::string_view locale);

    [[nodiscard]] const std::vector<HelpTopic>& topics() const { return topics_; }
    // Whether every topic is in the user's language; when not, the page says so once.
    [[nodiscard]] bool translated() const;

    // The topics whose title, subtitle or group holds the trimmed query regardless of case (all
    // of them for an empty query), grouped by group name in the order of each group's first
    // listed topic. A group without a listed topic is left out.
    [[nodiscard]] std::vector<HelpTopicGroup> search(std::string_view query) const;

    // What the contact card says: where to write when this build has a support address, else whom
    // to ask instead, as no mail can be sent.
    [[nodiscard]] static UserText contactText(bool hasAddress);

    // What the copy button puts on the clipboard: the title, a blank line and the text as written.
    [[nodiscard]] static std::string copyText(const HelpTopic& topic);

private:
    std::vector<HelpTopic> topics_;
};

}  // namespace ferrolin
