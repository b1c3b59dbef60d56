/*
 * Encodes localization keys and typed names as compact JSON in record text fields and reads them
 * back. Only texts starting with a brace are parsed. storedTypedText wraps a name in {"typed"}
 * only when one of the two readers would accept it as it is, so each field reads back as what was
 * written.
 */
#include "models/stored_user_text.h"

#include "foundation/json.h"

namespace ferrolin {

std::string storedUserText(const UserText& text)
{
    Json stored = Json::object();
    stored["key"] = text.key;
    // The args member is left out when empty, so a key-only text is a one-member object, which
    // userTextFromStored accepts.
    if (!text.args.empty()) {
        Json args = Json::object();
        for (const auto& [name, value] : text.args) {
            args[name] = value;
        }
        stored["args"] = std::move(args);
    }
    return compactText(stored);
}

namespace {

constexpr const char* kTypedMember = "typed";

// A JSON object, or null for anything else. Plain words never start with a brace; only such a
// text is worth parsing.
Json parsedObject(std::string_view stored)
{
    if (stored.empty() || stored.front() != '{') {
        return nullptr;
    }
    // Parsing without exceptions yields a discarded value on bad JSON, which is not an object and
    // so becomes null.
    Json parsed = Json::parse(stored, nullptr, false);
    return parsed.is_object() ? parsed : Json(nullptr);
}

}  // namespace

std::string storedTypedText(std::string_view typed)
{
    // Wrapping nests: a name that is itself {"typed":"x"} is wrapped again and reads back whole
    // rather than as x.
    if (!userTextFromStored(typed) && !typedTextFromStored(typed)) {
        return std::string(typed);
    }
    Json kept = Json::object();
    kept[kTypedMember] = std::string(typed);
    return compactText(kept);
}

std::optional<std::string> typedTextFromStored(std::string_view stored)
{
    const Json parsed = parsedObject(stored);
    if (!parsed.is_object() || parsed.size() != 1) {
        return std::nullopt;
    }
    const auto typed = parsed.find(kTypedMember);
    if (typed == parsed.end() || !typed->is_string()) {
        return std::nullopt;
    }
    return typed->get<std::string>();
}

std::optional<UserText> userTextFromStored(std::string_view stored)
{
    const Json parsed = parsedObject(stored);
    // Only "key" and "args" may be present. The else branch below refuses a two-member object
    // whose second member is not "args".
    if (!parsed.is_object() || parsed.size() > 2) {
        return std::nullopt;
    }
    const auto key = parsed.find("key");
    if (key == parsed.end() || !key->is_string() || key->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    UserText text{.key = key->get<std::string>(), .args = {}};
    if (const auto args = parsed.find("args"); args != parsed.end()) {
        if (!args->is_object()) {
            return std::nullopt;
        }
        for (const auto& [name, value] : args->items()) {
            if (!value.is_string()) {
                return std::nullopt;
            }
            text.args.emplace(name, value.get<std::string>());
        }
    } else if (parsed.size() != 1) {
        return std::nullopt;
    }
    return text;
}

}  // namespace ferrolin
