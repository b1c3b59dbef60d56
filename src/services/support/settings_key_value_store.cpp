/*
 * Stores each preference in QSettings as a two-element list of its kind name and its value, so
 * that a typed getter can tell its own kind from any other value under the key. The typed setters
 * go through write and the typed getters through read, which gives none for a missing key, a list
 * of any other length or a different kind. getDouble and getInt also give none when the stored
 * value does not convert. Every call that names a key passes it to requireValidKey first, while
 * keys and clear act on the whole settings, entries of other writers included.
 */
#include "services/support/settings_key_value_store.h"

#include <QSettings>
#include <QVariant>

namespace ferrolin {

namespace {

// These names are written beside every value, so changing one makes values stored under the old
// name read as none.
constexpr std::string_view kStringKind = "string";
constexpr std::string_view kBoolKind = "bool";
constexpr std::string_view kDoubleKind = "double";
constexpr std::string_view kIntKind = "int";

// The explicit length is passed because a string_view need not end in a NUL byte.
QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SettingsKeyValueStore::SettingsKeyValueStore(QSettings* settings)
    : settings_(settings)
{ }

// owned_ is declared before settings_, so it is built first and owned_.get() is already valid
// here.
SettingsKeyValueStore::SettingsKeyValueStore(const std::string& organisation, const std::string& application)
    : owned_(std::make_unique<QSettings>(toQString(organisation), toQString(application)))
    , settings_(owned_.get())
{ }

SettingsKeyValueStore::~SettingsKeyValueStore() = default;

std::optional<QVariant> SettingsKeyValueStore::read(const std::string& key, std::string_view kind) const
{
    // Formats that keep only text give the pair back as a list of texts; the kind says how to
    // read the value again.
    requireValidKey(key);
    // A missing key gives an empty QVariant, whose list is empty and fails the size check below.
    const QVariantList pair = settings_->value(toQString(key)).toList();
    // For example, after setBool("a", true) the key holds ["bool", true], so getString("a")
    // compares "bool" with "string" and gives none.
    if (pair.size() != 2 || pair.at(0).toString() != toQString(kind)) {
        return std::nullopt;
    }
    return pair.at(1);
}

void SettingsKeyValueStore::write(const std::string& key, std::string_view kind, const QVariant& value)
{
    requireValidKey(key);
    settings_->setValue(toQString(key), QVariantList{toQString(kind), value});
}

std::optional<std::string> SettingsKeyValueStore::getString(const std::string& key) const
{
    const std::optional<QVariant> value = read(key, kStringKind);
    if (!value) {
        return std::nullopt;
    }
    return value->toString().toStdString();
}

std::optional<bool> SettingsKeyValueStore::getBool(const std::string& key) const
{
    const std::optional<QVariant> value = read(key, kBoolKind);
    if (!value) {
        return std::nullopt;
    }
    return value->toBool();
}

std::optional<double> SettingsKeyValueStore::getDouble(const std::string& key) const
{
    const std::optional<QVariant> value = read(key, kDoubleKind);
    // ok stays false when nothing was read, and a stored text such as "abc" also leaves it false,
    // so both give none.
    bool ok = false;
    const double number = value ? value->toDouble(&ok) : 0.0;
    return ok ? std::optional<double>(number) : std::nullopt;
}

std::optional<long long> SettingsKeyValueStore::getInt(const std::string& key) const
{
    const std::optional<QVariant> value = read(key, kIntKind);
    bool ok = false;
    const long long number = value ? value->toLongLong(&ok) : 0;
    return ok ? std::optional<long long>(number) : std::nullopt;
}

void SettingsKeyValueStore::setString(const std::string& key, const std::string& value)
{
    write(key, kStringKind, toQString(value));
}

void SettingsKeyValueStore::setBool(const std::string& key, bool value)
{
    write(key, kBoolKind, value);
}

void SettingsKeyValueStore::setDouble(const std::string& key, double value)
{
    write(key, kDoubleKind, value);
}

void SettingsKeyValueStore::setInt(const std::string& key, long long value)
{
    // The cast makes QVariant hold its 64-bit integer type.
    write(key, kIntKind, static_cast<qlonglong>(value));
}

void SettingsKeyValueStore::remove(const std::string& key)
{
    requireValidKey(key);
    settings_->remove(toQString(key));
}

std::vector<std::string> SettingsKeyValueStore::keys() const
{
    std::vector<std::string> result;
    // Lists every key in the settings, not only those this store wrote.
    for (const QString& key : settings_->allKeys()) {
        result.push_back(key.toStdString());
    }
    return result;
}

void SettingsKeyValueStore::clear()
{
    // Removes every entry of the settings, including those other writers share through the same
    // QSettings.
    settings_->clear();
}

}  // namespace ferrolin
