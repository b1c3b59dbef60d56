/*
 * Checks that every code a screen may show has a real translation. everyCodeText pairs a label for
 * each code with the key of its text, covering each error code, the unknown-error key, each risk
 * code, each entity type, each standard strategy and a custom strategy that no longer exists. The
 * tests look every key up in each supported locale's file and require distinct keys per error and
 * per risk. Through German, they also show how the failedToLoad text turns its error argument into
 * a sentence.
 */
#include "logic/code_texts.h"

#include <QSettings>
#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/asset_bundle.h"
#include "foundation/text.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "translation_texts.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// Each locale's file in this folder is named by its locale, for example de-DE.json.
const std::filesystem::path translationsFolder = std::filesystem::path(FERROLIN_ASSETS_DIR) / "translations";

// Every code a screen can be handed, with the key of the text shown in its place.
std::vector<std::pair<std::string, std::string>> everyCodeText()
{
    std::vector<std::pair<std::string, std::string>> texts;
    for (const CodeText& error : kErrorCodeTexts) {
        texts.emplace_back("error " + std::string(error.code), std::string(errorCodeTextKey(error.code)));
    }
    texts.emplace_back("an unknown error", std::string(kUnknownErrorTextKey));
    for (const auto& [code, name] : kPricingRiskCodeNames) {
        texts.emplace_back("risk " + std::string(name), std::string(riskCodeTitleKey(code)));
    }
    for (const auto& [type, name] : kEntityTypeNames) {
        texts.emplace_back("entity type " + std::string(name), std::string(entityTypeLabelKey(type)));
    }
    for (const StandardStrategy& strategy : kStandardStrategies) {
        texts.emplace_back("strategy " + std::string(strategy.key), std::string(strategy.labelKey));
    }
    // This translator returns the key itself, so strategyLabel yields the key it would translate
    // for an unknown custom id.
    const MessageTranslator keyOf
        = [](const std::string& key, const std::map<std::string, std::string>&) { return key; };
    texts.emplace_back("a deleted strategy", strategyLabel("custom:deleted", {}, keyOf));
    return texts;
}

TEST(CodeTexts, EveryCodeHasATextInEveryLanguage)
{
    const QStringList& locales = Localization::supportedLocales();
    // The locale count is pinned, so adding or dropping a locale makes this fail until the number
    // is updated.
    ASSERT_EQ(locales.size(), 38);
    const auto codes = everyCodeText();
    for (const QString& locale : locales) {
        const TranslationTexts texts = readTranslations(translationsFolder / (locale.toStdString() + ".json"));
        for (const auto& [code, key] : codes) {
            SCOPED_TRACE(locale.toStdString() + ", " + code);
            const auto found = texts.find(key);
            ASSERT_NE(found, texts.end()) << key;
            // A text made only of whitespace counts as missing.
            EXPECT_FALSE(trim(found->second).empty()) << key;
        }
    }
}

// Each code has its own text: two codes sharing one would tell the user less than the code did.
TEST(CodeTexts, DistinctCodesHaveDistinctTexts)
{
    std::set<std::string> keys;
    for (const CodeText& error : kErrorCodeTexts) {
        // insert gives false in second for a key already seen, so two codes sharing one text key
        // fail and name the code.
        EXPECT_TRUE(keys.insert(std::string(error.textKey)).second) << error.code;
    }
    EXPECT_TRUE(keys.insert(std::string(kUnknownErrorTextKey)).second);
    std::set<std::string> risks;
    for (const auto& [code, name] : kPricingRiskCodeNames) {
        EXPECT_TRUE(risks.insert(std::string(riskCodeTitleKey(code))).second) << name;
    }
}

TEST(CodeTexts, AnErrorArgumentShowsTheSentenceOfItsCode)
{
    QTemporaryDir directory;
    QSettings settings(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // String-literal concatenation appends "/.." to the assets path, so the bundle is rooted one
    // level above the assets folder.
    const DirectoryAssetBundle shipped(FERROLIN_ASSETS_DIR "/..");
    Localization localization(shipped, settings);
    ASSERT_TRUE(localization.setLocale(QStringLiteral("de-DE")));
    const auto failed = [&](const QString& error) {
        return localization.tr(LocalizationKeys::failedToLoad, {{QStringLiteral("error"), error}});
    };
    const QString rateLimited = localization.trKey(QStringLiteral("errors.rate_limited"));
    EXPECT_EQ(failed(QStringLiteral("rate_limited")),
              localization.tr(LocalizationKeys::failedToLoad, {{QStringLiteral("error"), rateLimited}}));
    // The raw code must not survive into the sentence.
    EXPECT_FALSE(failed(QStringLiteral("rate_limited")).contains(QLatin1String("rate_limited")));
    // A code nobody gave a sentence still never reaches the screen.
    EXPECT_TRUE(failed(QStringLiteral("network_error")).contains(localization.trKey(QStringLiteral("errors.unknown"))));
    // A text that is no code (a sync failure line, already in words) stays as it is.
    EXPECT_TRUE(failed(QStringLiteral("Zeile 4: Preis fehlt")).contains(QLatin1String("Zeile 4: Preis fehlt")));
}

}  // namespace
}  // namespace ferrolin
