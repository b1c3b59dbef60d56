/*
 * Checks translationFaults, which lists what is wrong with one locale's texts against the English
 * ones. It reports missing or extra keys, malformed messages, wrong placeholders, missing plural
 * forms, texts left in English or written in the wrong script, and spaces between Chinese or
 * Japanese characters. faultsOfFolder applies it to every supported locale file found in a folder.
 * The shipped folder must give no fault, and a fixture folder must give exactly the listed faults
 * for its broken file.
 */
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "translation_texts.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

using Faults = std::map<std::string, std::vector<std::string>>;

// The faults of every locale file present in the folder, each against the folder's en-US file.
Faults faultsOfFolder(const std::filesystem::path& folder)
{
    // en-US is also compared with itself, so it appears in the result with no faults.
    const TranslationTexts english = readTranslations(folder / "en-US.json");
    Faults faults;
    for (const QString& locale : Localization::supportedLocales()) {
        const std::filesystem::path file = folder / (locale.toStdString() + ".json");
        // A supported locale without a file is skipped rather than reported.
        if (std::filesystem::exists(file)) {
            faults[locale.toStdString()] = translationFaults(locale.toStdString(), english, readTranslations(file));
        }
    }
    return faults;
}

TEST(LocalizationFiles, EveryShippedFileIsComplete)
{
    const Faults faults = faultsOfFolder(std::filesystem::path(FERROLIN_ASSETS_DIR) / "translations");
    // Guards against an empty result, which would let the loop below pass without checking
    // anything.
    ASSERT_TRUE(faults.contains("en-US"));
    for (const auto& [locale, found] : faults) {
        EXPECT_EQ(found, std::vector<std::string>{}) << locale;
    }
}

TEST(LocalizationFiles, NameEachFaultOfABrokenFile)
{
    const Faults faults
        = faultsOfFolder(std::filesystem::path(FERROLIN_FIXTURES_DIR) / "localization" / "assets" / "translations");
    // Each fault is a "key: reason" line, and the lines come in key order.
    EXPECT_EQ(faults,
              (Faults{
                  {"en-US", {}},
                  {"ja-JP", {}},
                  {"pl-PL", {}},
                  {"ru-RU",
                   {"save: missing", "app_list.apps_count: Malformed message (U_PATTERN_SYNTAX_ERROR at offset 15)",
                    "sync.failed: placeholders ошибка instead of error", "territories: plural count lacks many",
                    "unused: not in en-US"}},
              }));
}

TEST(LocalizationFiles, NonEnglishTextsAreTranslatedInTheirScript)
{
    const TranslationTexts english{{"apps", "Apps"},
                                   {"ok", "OK"},
                                   {"settings", "Settings"},
                                   {"store", "Google Play"},
                                   {"sync", "Sync failed: {error}"}};
    struct Case {
        const char* locale;
        TranslationTexts texts;
        std::vector<std::string> faults;
    };
    // Only texts copied from English count, and an unchanged "OK" or store name is not counted.
    // de-DE keeps "Apps", giving 1 of 5, and ja-JP keeps "Apps" and "Settings", giving 2 of 5.
    // ja-JP also falls short on letters written in its own script.
    const std::vector<Case> cases{
        {"de-DE",
         {{"apps", "Apps"},
          {"ok", "OK"},
          {"settings", "Einstellungen"},
          {"store", "Google Play"},
          {"sync", "Synchronisierung fehlgeschlagen: {error}"}},
         {"1 of 5 texts are English"}},
        {"fr-FR",
         {{"apps", "Applications"},
          {"ok", "OK"},
          {"settings", "Réglages"},
          {"store", "Google Play"},
          {"sync", "Échec de la synchronisation : {error}"}},
         {}},
        // English spellings are English's own business.
        {"en-GB", english, {}},
        {"el-GR",
         {{"apps", "Εφαρμογές"},
          {"ok", "OK"},
          {"settings", "Ρυθμίσεις"},
          {"store", "Google Play"},
          {"sync", "Ο συγχρονισμός απέτυχε: {error}"}},
         {}},
        {"ja-JP",
         {{"apps", "Apps"},
          {"ok", "OK"},
          {"settings", "Settings"},
          {"store", "Google Play"},
          {"sync", "同期に失敗しました: {error}"}},
         {"2 of 5 texts are English", "only 9 of 21 letters are in the language's script"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(translationFaults(c.locale, english, c.texts), c.faults);
    }
}

// A row's subtitle that repeats its title says nothing: in every language the contact row's
// subtitle words something of its own.
TEST(LocalizationFiles, TheContactRowsSubtitleNeverRepeatsItsTitle)
{
    const std::filesystem::path folder = std::filesystem::path(FERROLIN_ASSETS_DIR) / "translations";
    for (const QString& locale : Localization::supportedLocales()) {
        SCOPED_TRACE(locale.toStdString());
        const TranslationTexts texts = readTranslations(folder / (locale.toStdString() + ".json"));
        // Both keys must exist before they are compared, since at() throws for a missing key.
        ASSERT_TRUE(texts.contains("contact_us") && texts.contains("reach_out_to_us"));
        EXPECT_NE(texts.at("contact_us"), texts.at("reach_out_to_us"));
    }
}

// A space between two Chinese or Japanese characters is a gap in the sentence; beside a Latin word
// or a placeholder, and in a language written with spaces, it is not.
TEST(LocalizationFiles, ChineseAndJapaneseTextsLeaveNoSpaceBetweenTheirCharacters)
{
    const TranslationTexts english{{"stored", "Stored on this computer only."}};
    struct Case {
        const char* locale;
        const char* text;
        std::vector<std::string> faults;
    };
    // A space beside a Latin word, as in "この Mac に", passes, and the Korean text, written with
    // spaces, gives no fault.
    for (const Case& c :
         {Case{"ja-JP", "このコンピュータ にのみ保存されます。", {"stored: a space between two characters"}},
          Case{"ja-JP", "このコンピュータにのみ保存されます。", {}}, Case{"ja-JP", "この Mac にのみ保存されます。", {}},
          Case{"zh-CN", "仅存储在这台电脑 上。", {"stored: a space between two characters"}},
          Case{"zh-TW", "只儲存在這部電腦上。", {}}, Case{"ko-KR", "이 컴퓨터 에만 저장됩니다.", {}}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(translationFaults(c.locale, english, {{"stored", c.text}}), c.faults);
    }
}

}  // namespace
}  // namespace ferrolin
