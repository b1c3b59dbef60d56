/*
 * Reads translation JSON into flat dotted-key maps and checks one locale's texts against the en-US
 * ones. translationFaults lists en-US keys the file lacks, reports keys en-US lacks, and hands
 * each shared key to checkText, which parses and formats the message, compares argument names with
 * the English text's, and looks for stray spaces in Japanese and Chinese and for missing plural
 * forms. For a locale not starting "en-", checkLanguage then judges the whole file, on
 * visibleWords only: how many texts are still English and whether most letters are in the
 * language's script.
 */
#include "translation_texts.h"

#include <QChar>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "foundation/errors.h"
#include "foundation/message_format.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

// Recurses into objects only; an array, number or boolean is stored as its JSON text, so
// {"a":{"n":3}} gives "a.n" = "3".
void flatten(const nlohmann::json& node, const std::string& prefix, TranslationTexts& texts)
{
    for (const auto& [name, value] : node.items()) {
        const std::string key = prefix.empty() ? name : prefix + "." + name;
        if (value.is_object()) {
            flatten(value, key, texts);
        } else {
            texts[key] = value.is_string() ? value.get<std::string>() : value.dump();
        }
    }
}

std::string joined(const std::set<std::string>& names)
{
    // An empty set reads "none", as in "placeholders none instead of error".
    return names.empty() ? std::string("none") : join(std::vector<std::string>(names.begin(), names.end()), ", ");
}

// Names that stay as they are in every language.
QString withoutNames(const std::string& text)
{
    // All-capital runs of two or more letters or digits go too, so "Export CSV" leaves "Export ".
    static const QRegularExpression names(
        QStringLiteral("Ferrolin|App Store Connect|App Store|Google Play|Google Cloud|\\b[A-Z0-9]{2,}\\b"));
    return QString::fromStdString(text).remove(names);
}

// The words of a text a reader sees: without argument names, types and plural selectors.
QString visibleWords(const std::string& text)
{
    // On "{count, plural, one {# item} other {# items}}": "{count, plural," and the selectors "one
    // " and "other " go, while "{#" stays because "#" is no word character, leaving "item" and
    // "items" as the only words.
    static const QRegularExpression syntax(QStringLiteral(
        "\\{\\s*\\w+\\s*(,\\s*\\w+\\s*,?)?|(=\\d+|\\bzero|\\bone|\\btwo|\\bfew|\\bmany|\\bother)\\s*(?=\\{)"));
    return withoutNames(text).remove(syntax);
}

bool hasLetters(const QString& text)
{
    // A text with no letters left, such as "{count} MB", is never counted as English.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// The scripts a language's texts are mostly written in, for languages not written in Latin.
std::vector<QChar::Script> scriptsOf(const std::string& locale)
{
    const std::string language = locale.substr(0, locale.find('-'));
    static const std::map<std::string, std::vector<QChar::Script>> scripts{
        {"ar", {QChar::Script_Arabic}},
        {"el", {QChar::Script_Greek}},
        {"he", {QChar::Script_Hebrew}},
        {"hi", {QChar::Script_Devanagari}},
        {"ja", {QChar::Script_Hiragana, QChar::Script_Katakana, QChar::Script_Han}},
        {"ko", {QChar::Script_Hangul, QChar::Script_Han}},
        {"ru", {QChar::Script_Cyrillic}},
        {"th", {QChar::Script_Thai}},
        {"uk", {QChar::Script_Cyrillic}},
        {"zh", {QChar::Script_Han}},
    };
    const auto found = scripts.find(language);
    return found == scripts.end() ? std::vector<QChar::Script>{} : found->second;
}

void checkText(const std::string& locale, const std::string& key, const std::string& english, const std::string& text,
               std::vector<std::string>& faults)
{
    MessageShape shape;
    // A FormatError leaves the text's shape unknown, so the remaining checks are skipped for it.
    try {
        shape = readMessage(text);
        std::map<std::string, std::string> arguments;
        for (const std::string& name : shape.arguments) {
            // Every argument gets "1", a value a number or plural argument can take as well.
            arguments.emplace(name, "1");
        }
        (void)formatMessage(locale, text, arguments);
    } catch (const FormatError& error) {
        faults.push_back(key + ": " + error.message());
        return;
    }
    // Through placeholderNames, so an English text that cannot be parsed still gives names to
    // compare with.
    const std::set<std::string> expected = placeholderNames(english);
    if (shape.arguments != expected) {
        faults.push_back(key + ": placeholders " + joined(shape.arguments) + " instead of " + joined(expected));
    }
    // Chinese and Japanese write no space between their characters; one left where a word was put
    // in shows as a gap ("このコンピュータ に").
    static const QRegularExpression spacedCharacters(
        QStringLiteral("[\\x{3040}-\\x{30ff}\\x{3400}-\\x{9fff}\\x{3000}-\\x{303f}\\x{ff00}-\\x{ffef}] "
                       "[\\x{3040}-\\x{30ff}\\x{3400}-\\x{9fff}\\x{3000}-\\x{303f}\\x{ff00}-\\x{ffef}]"));
    // The space must sit between two such characters; one beside a placeholder brace or a Latin
    // word is not matched.
    if ((locale.starts_with("ja") || locale.starts_with("zh"))
        && spacedCharacters.match(QString::fromStdString(text)).hasMatch()) {
        faults.push_back(key + ": a space between two characters");
    }
    for (const MessagePlural& plural : shape.plurals) {
        // "other" is always required; extra selectors such as "=0" are no fault. A locale needing
        // one, few, many and other, given one and other, gets "lacks few, many".
        std::set<std::string> lacking = pluralCategories(locale, plural.ordinal);
        lacking.insert("other");
        std::erase_if(lacking, [&](const std::string& form) { return plural.selectors.contains(form); });
        if (!lacking.empty()) {
            faults.push_back(key + ": plural " + plural.argument + " lacks " + joined(lacking));
        }
    }
}

void checkLanguage(const std::string& locale, const TranslationTexts& english, const TranslationTexts& texts,
                   std::vector<std::string>& faults)
{
    std::size_t untranslated = 0;
    for (const auto& [key, text] : texts) {
        const auto original = english.find(key);
        if (original != english.end() && original->second == text && hasLetters(visibleWords(text))) {
            ++untranslated;
        }
    }
    // A word that truly is the same in both languages is fine; a tenth of the file is not.
    if (untranslated * 10 > texts.size()) {
        faults.push_back(std::to_string(untranslated) + " of " + std::to_string(texts.size()) + " texts are English");
    }
    const std::vector<QChar::Script> scripts = scriptsOf(locale);
    if (scripts.empty()) {
        return;
    }
    std::size_t letters = 0;
    std::size_t inScript = 0;
    for (const auto& [key, text] : texts) {
        for (const char32_t c : visibleWords(text).toUcs4()) {
            if (QChar::isLetter(c)) {
                ++letters;
                if (std::find(scripts.begin(), scripts.end(), QChar::script(c)) != scripts.end()) {
                    ++inScript;
                }
            }
        }
    }
    // More than half must be in script: 51 of 100 passes, 50 fails, and a file with no letters at
    // all is reported too.
    if (inScript * 2 <= letters) {
        faults.push_back("only " + std::to_string(inScript) + " of " + std::to_string(letters)
                         + " letters are in the language's script");
    }
}

}  // namespace

TranslationTexts readTranslations(const std::filesystem::path& file)
{
    // A file that cannot be opened gives empty text, which nlohmann::json::parse rejects with an
    // exception, as it does malformed JSON.
    std::ifstream stream(file);
    std::stringstream text;
    text << stream.rdbuf();
    TranslationTexts texts;
    flatten(nlohmann::json::parse(text.str()), {}, texts);
    return texts;
}

std::set<std::string> placeholderNames(const std::string& text)
{
    try {
        return readMessage(text).arguments;
    } catch (const FormatError&) {
        // Only innermost groups match, each captured as written, so "{ name }" gives " name " with
        // its spaces.
        static const QRegularExpression group(QStringLiteral("\\{([^{}]*)\\}"));
        std::set<std::string> names;
        for (const auto& match : group.globalMatch(QString::fromStdString(text))) {
            names.insert(match.captured(1).toStdString());
        }
        return names;
    }
}

std::vector<std::string> translationFaults(const std::string& locale, const TranslationTexts& english,
                                           const TranslationTexts& texts)
{
    std::vector<std::string> faults;
    // Missing keys come first in en-US key order, then the file's own faults in its key order,
    // then the file-wide ones.
    for (const auto& [key, text] : english) {
        if (!texts.contains(key)) {
            faults.push_back(key + ": missing");
        }
    }
    for (const auto& [key, text] : texts) {
        const auto original = english.find(key);
        if (original == english.end()) {
            faults.push_back(key + ": not in en-US");
        } else {
            checkText(locale, key, original->second, text, faults);
        }
    }
    // Checked by prefix, so "en-GB" skips the language checks while a bare "en" does not.
    if (!locale.starts_with("en-")) {
        checkLanguage(locale, english, texts, faults);
    }
    return faults;
}

}  // namespace ferrolin
