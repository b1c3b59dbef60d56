/*
 * Tests loadLocalizedText against an asset bundle backed by a map from paths to texts. Each case
 * gives a locale and the text and flag it expects back. The expected order is the exact locale's
 * file, then the file for the language alone, then the plain English file with the flag false.
 * With no English file either, the call is expected to throw.
 */
#include "logic/localized_text.h"

#include <map>

#include <gtest/gtest.h>

#include "foundation/asset_bundle.h"
#include "foundation/errors.h"

namespace ferrolin {
namespace {

class Texts : public AssetBundle {
public:
    explicit Texts(std::map<std::string, std::string> texts)
        : texts_(std::move(texts))
    { }

    // Looks the key up in the map as an exact path and returns its text.
    [[nodiscard]] std::string loadString(const std::string& key) const override
    {
        const auto found = texts_.find(key);
        if (found == texts_.end()) {
            // An unknown path throws AssetError, which is the error the second test expects to
            // reach the caller when even the English file is absent.
            throw AssetError(key);
        }
        return found->second;
    }

private:
    std::map<std::string, std::string> texts_;
};

TEST(LocalizedText, TheLocalesTextElseItsLanguagesElseEnglishSayingSo)
{
    const Texts assets({{"assets/help/faq.txt", "English"},
                        {"assets/help/pt-BR/faq.txt", "Brasil"},
                        {"assets/help/es/faq.txt", "Español"},
                        {"assets/help/es-MX/faq.txt", "México"}});
    struct Case {
        const char* locale;
        LocalizedText expected;
    };
    // "es-ES" has no file of its own and finds the "es" file. "pt-PT" finds neither its own file
    // nor a "pt" file, and "ja-JP" has nothing, so both fall to English with the flag false.
    for (const Case& c :
         {Case{"en-US", {"English", true}}, Case{"en-GB", {"English", true}}, Case{"pt-BR", {"Brasil", true}},
          Case{"pt-PT", {"English", false}}, Case{"es-ES", {"Español", true}}, Case{"es-MX", {"México", true}},
          Case{"ja-JP", {"English", false}}}) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(loadLocalizedText(assets, "assets/help", "faq", c.locale), c.expected);
    }
}

TEST(LocalizedText, WithoutEvenTheEnglishTextItThrows)
{
    const Texts assets(std::map<std::string, std::string>{{"assets/help/ja-JP/faq.txt", "日本語"}});
    EXPECT_EQ(loadLocalizedText(assets, "assets/help", "faq", "ja-JP"), (LocalizedText{"日本語", true}));
    // "de-DE" has no file, no "de" file and no English file to fall back to, so the call is
    // expected to throw.
    EXPECT_THROW((void)loadLocalizedText(assets, "assets/help", "faq", "de-DE"), AssetError);
}

}  // namespace
}  // namespace ferrolin
