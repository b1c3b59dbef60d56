#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logic/help/help_text_grammar.h"

namespace ferrolin {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the page makes of each line: its kind and, for a step, its number. The words may differ
// between languages; the layout may not.
std::vector<std::string> layoutOf(const std::string& text)
{
    std::vector<std::string> layout;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const HelpLine read = classifyHelpLine(line);
        if (read.kind == HelpLineKind::blank) {
            continue;
        }
        std::string entry = std::to_string(static_cast<int>(read.kind));
        if (read.kind == HelpLineKind::step) {
            entry += " " + read.marker;
        }
        layout.push_back(entry + " | " + line);
    }
    return layout;
}

std::vector<std::string> kindsOf(const std::vector<std::string>& layout)
{
    std::vector<std::string> kinds;
    for (const std::string& entry : layout) {
        kinds.push_back(entry.substr(0, entry.find(" | ")));
    }
    return kinds;
}

// Every translated help topic is laid out as its English topic is, line for line: the same
// headings, steps with the same numbers, bullets, questions and answers, so that no translation
// turns a heading into a paragraph or loses a step.
TEST(HelpTopicTranslations, EveryTranslationIsLaidOutAsTheEnglishTopic)
{
    const fs::path help = fs::path(FERROLIN_ASSETS_DIR) / "help";
    int compared = 0;
    for (const fs::directory_entry& folder : fs::directory_iterator(help)) {
        if (!folder.is_directory()) {
            continue;
        }
        for (const fs::directory_entry& topic : fs::directory_iterator(folder.path())) {
            SCOPED_TRACE(topic.path().string());
            const fs::path english = help / topic.path().filename();
            ASSERT_TRUE(fs::exists(english)) << "no English topic of that name";
            const std::vector<std::string> translated = layoutOf(readFile(topic.path()));
            const std::vector<std::string> original = layoutOf(readFile(english));
            ASSERT_EQ(kindsOf(translated).size(), kindsOf(original).size());
            for (std::size_t i = 0; i < translated.size(); ++i) {
                EXPECT_EQ(kindsOf({translated[i]}), kindsOf({original[i]}))
                    << "translated: " << translated[i] << "\nEnglish:    " << original[i];
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace ferrolin
