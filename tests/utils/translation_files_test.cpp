/*
 * Checks the English variant translation files three ways: each exists, differs from en-US and
 * uses none of the other varieties' spellings; the spelling check itself reports exactly the words
 * it should; and the localization service, reading its resources, shows each variant's own text.
 * borrowedSpellings drops "{name}" placeholders before matching, so an argument name is never
 * reported.
 */
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/support/qt_resource_asset_bundle.h"
#include "translation_texts.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// Built from the FERROLIN_ASSETS_DIR definition, so the tests read the JSON files themselves
// rather than the resources.
const std::filesystem::path translationsFolder = std::filesystem::path(FERROLIN_ASSETS_DIR) / "translations";

// Spellings of one English variety that another does not use.
const QString americanForms = QStringLiteral("catalog|catalogs|color|colors|center|centers|canceled|canceling|favorite|"
                                             "favorites|behavior|behaviors|percent");
// Stems take any ending, so "organize", "organized" and "organization" all match.
const QString izeForms
    = QStringLiteral("(organiz|customiz|recogniz|prioritiz|synchroniz|optimiz|summariz|authoriz|"
                     "minimiz|maximiz|categoriz|finaliz|normaliz|personaliz|standardiz)\\w*|analyz\\w*");
// "analys" takes only the verb's endings, so "analysis" and "analyst", which every variety writes
// alike, pass.
const QString iseForms
    = QStringLiteral("(organis|customis|recognis|prioritis|synchronis|optimis|summaris|authoris|"
                     "minimis|maximis|categoris|finalis|normalis|personalis|standardis)\\w*|analys(e|es|ed|ing)");

struct Variant {
    const char* locale;
    QString foreign;
};

// Each English variety writes its own words: one "key: word" per spelling it borrows.
std::vector<std::string> borrowedSpellings(const TranslationTexts& texts, const QString& foreign)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{\\w+\\}"));
    // The \b on both sides allows whole words only: "catalogue" and "percentages" pass, as the
    // unit test below shows.
    const QRegularExpression words(QStringLiteral("\\b(%1)\\b").arg(foreign),
                                   QRegularExpression::CaseInsensitiveOption);
    std::vector<std::string> found;
    for (const auto& [key, text] : texts) {
        const QString visible = QString::fromStdString(text).remove(placeholder);
        for (const auto& match : words.globalMatch(visible)) {
            // Entries follow the map's key order, then the order of matches in the text; a word
            // used twice in one text gives two entries.
            found.push_back(key + ": " + match.captured(0).toStdString());
        }
    }
    return found;
}

// en-CA is held to -ize spellings, so only its list swaps izeForms for iseForms; the second test
// indexes this vector, 0 being en-GB and 2 en-CA.
const std::vector<Variant> variants{
    {"en-GB", americanForms + QLatin1Char('|') + izeForms},
    {"en-AU", americanForms + QLatin1Char('|') + izeForms},
    {"en-CA", americanForms + QLatin1Char('|') + iseForms},
};

TEST(TranslationFiles, EnglishVariantsWriteTheirOwnSpelling)
{
    const TranslationTexts american = readTranslations(translationsFolder / "en-US.json");
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.locale);
        const std::filesystem::path file = translationsFolder / (std::string(variant.locale) + ".json");
        ASSERT_TRUE(std::filesystem::exists(file));
        const TranslationTexts texts = readTranslations(file);
        // Catches a file copied from en-US whose texts happen to hold none of the listed words.
        EXPECT_NE(texts, american);
        // Compared with an empty vector so that a failure prints every offending "key: word".
        EXPECT_EQ(borrowedSpellings(texts, variant.foreign), std::vector<std::string>{});
    }
}

TEST(TranslationFiles, SpellingCheckNamesEachBorrowedWord)
{
    const TranslationTexts texts{{"a", "Could not load the catalog: {error}"},
                                 {"b", "{percent} percent, {percent}"},
                                 {"c", "Organize the colours of the catalogue"},
                                 {"d", "Change percentages and sizes"}};
    // For en-GB: "{error}" goes before matching, "b" keeps one bare "percent" of its three,
    // "Organize" is reported as written, and "colours", "catalogue" and "percentages" pass.
    EXPECT_EQ(borrowedSpellings(texts, variants[0].foreign),
              (std::vector<std::string>{"a: catalog", "b: percent", "c: Organize"}));
    // en-CA accepts -ize, so the same texts lose only "c: Organize".
    EXPECT_EQ(borrowedSpellings(texts, variants[2].foreign), (std::vector<std::string>{"a: catalog", "b: percent"}));
}

// The application reads the variants from its resources, not from the folder.
TEST(TranslationFiles, EnglishVariantsAreShownAtRunTime)
{
    // Saved here and put back at the end, so the tests after this one start from the same process
    // locale and direction.
    const QLocale processLocale;
    const Qt::LayoutDirection processDirection = QGuiApplication::layoutDirection();
    const QTemporaryDir directory;
    QSettings settings(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    const QtResourceAssetBundle resources;
    Localization localization(resources, settings);
    const std::string key = "bulk_pricing.errors.failed_to_load_catalog";
    // Read before any setLocale, as the text the service starts with; every variant must differ
    // from it.
    const QString american = localization.tr(LocalizationKeys::bulkPricingErrorsFailedToLoadCatalog, {{"error", "E"}});
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.locale);
        ASSERT_TRUE(localization.setLocale(QString::fromLatin1(variant.locale)));
        const TranslationTexts texts = readTranslations(translationsFolder / (std::string(variant.locale) + ".json"));
        // The file's text with "{error}" filled as tr fills it below, so the two compare exactly.
        const QString expected = QString::fromStdString(texts.at(key)).replace(QStringLiteral("{error}"), "E");
        const QString shown = localization.tr(LocalizationKeys::bulkPricingErrorsFailedToLoadCatalog, {{"error", "E"}});
        EXPECT_EQ(shown, expected);
        EXPECT_NE(shown, american);
    }
    localization.setLocale(Localization::fallbackLocale());
    QLocale::setDefault(processLocale);
    QGuiApplication::setLayoutDirection(processDirection);
}

}  // namespace
}  // namespace ferrolin
