#include "utils/localization.h"

#include <QApplication>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "foundation/asset_bundle.h"
#include "foundation/bidi_text.h"
#include "foundation/errors.h"
#include "foundation/locale_format.h"
#include "foundation/log.h"
#include "foundation/message_format.h"
#include "foundation/number_text.h"
#include "logic/code_texts.h"
#include "models/user_text.h"

namespace ferrolin {
namespace {

constexpr auto logName = "Localization";
const QString settingsKey = QStringLiteral("localization/locale");

bool strictMode = false;

const QString errorArgument = QStringLiteral("error");

// A lower-case word of letters, digits and underscores, as failure codes are written; a sentence
// (a sync failure line, a name) has spaces or capitals.
bool looksLikeCode(const QString& text)
{
    static const QRegularExpression code(QStringLiteral("^[a-z][a-z0-9_]*$"));
    return code.match(text).hasMatch();
}

bool isRightToLeft(const QString& code)
{
    return code == QLatin1String("ar-SA") || code == QLatin1String("he-IL");
}

// The locale of Qt's own widgets (the calendar's day numbers, line edits): the language of the
// texts in the one digit system of the application. Qt's Saudi Arabic writes Arabic-Indic
// digits; its Emirati Arabic is the same language with the same month names and Western digits.
QLocale widgetLocale(const QString& code)
{
    if (code == QLatin1String("ar-SA")) {
        QLocale arabic(QLocale::Arabic, QLocale::UnitedArabEmirates);
        return arabic;
    }
    return QLocale(code);
}

// Each value set apart by isolated(), but a bare number, which needs none, and one that opens with
// an isolate of its own (a list whose names are set apart). In a text that ICU formats, a value
// that reads as a number is left bare too: a plural or number argument must stay one for ICU.
// A value whose own bidi controls would reach out of it (a name holding U+2069 then U+202E) loses
// them first, set apart or not.
Localization::NamedArgs isolatedArguments(const Localization::NamedArgs& args, bool typed)
{
    Localization::NamedArgs isolated = args;
    for (auto value = isolated.begin(); value != isolated.end(); ++value) {
        const std::string text = containedBidiText(value->toStdString());
        *value = QString::fromStdString(text);
        const bool setApart = !value->isEmpty() && value->front() >= QChar(0x2066) && value->front() <= QChar(0x2068);
        if (!setApart && !isBareNumber(text) && (!typed || !parseDouble(text))) {
            *value = QString::fromStdString(ferrolin::isolated(text));
        }
    }
    return isolated;
}

bool holdsRightToLeftLetters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar character) {
        return character.direction() == QChar::DirR || character.direction() == QChar::DirAL;
    });
}

// In a left-to-right text, the values that would move what stands beside them set apart by
// isolated(): a Hebrew or Arabic name, whose neighbouring numbers the bidirectional algorithm would
// otherwise join to it ("$9.99 עברית" shows its price after the name), and one holding bidi
// controls (U+202E turns the rest of the line). Other values stay as they are.
Localization::NamedArgs isolatedForeignArguments(const Localization::NamedArgs& args, bool typed)
{
    Localization::NamedArgs isolated = args;
    for (auto value = isolated.begin(); value != isolated.end(); ++value) {
        const std::string text = value->toStdString();
        const bool moves = holdsBidiControls(text) || holdsRightToLeftLetters(*value);
        if (moves && !isBareNumber(text) && (!typed || !parseDouble(text))) {
            *value = QString::fromStdString(ferrolin::isolated(text));
        }
    }
    return isolated;
}

// "a": {"b": "text"} becomes "a.b" → "text"; anything but objects and texts is not a translation.
void flatten(const QJsonObject& object, const QString& prefix, QHash<QString, QString>& texts)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('.') + it.key();
        if (it->isObject()) {
            flatten(it->toObject(), key, texts);
        } else if (it->isString()) {
            texts.insert(key, it->toString());
        }
    }
}

bool isPlaceholderName(QStringView name)
{
    if (name.isEmpty() || name.front().isDigit()) {
        return false;
    }
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 0x7f) {
            return false;
        }
    }
    return true;
}

QString unreadable(const QString& dottedKey, const QString& locale, const FormatError& error)
{
    return QStringLiteral("Unreadable translation \"%1\" in %2: %3")
        .arg(dottedKey, locale, QString::fromStdString(error.message()));
}

// Qt's catalogue of its own widgets' texts ("qtbase_de.qm"), found by the language and, where Qt
// has one, the country ("qtbase_pt_BR.qm" before "qtbase_pt.qm"); and where that catalogue leaves
// a text the file dialog shows in English, or Qt has no catalogue of the language, our own word
// for it: Qt's Hebrew, Arabic and Japanese name a folder "Folder" in the dialog's type column.
class QtTexts : public QTranslator {
public:
    QtTexts(const Localization& localization, const QLocale& locale)
        : localization_(localization)
    {
        static_cast<void>(catalogue_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    }

    [[nodiscard]] QString translate(const char* context, const char* sourceText, const char* disambiguation,
                                    int n) const override
    {
        QString text = catalogue_.translate(context, sourceText, disambiguation, n);
        if (!text.isEmpty()) {
            return text;
        }
        struct Fill {
            const char* context;
            const char* source;
            LocalizationKeys key;
        };
        static constexpr std::array kFills{
            Fill{.context = "QAbstractFileIconProvider", .source = "Folder", .key = LocalizationKeys::qtTextsFolder},
        };
        for (const Fill& fill : kFills) {
            if (qstrcmp(context, fill.context) == 0 && qstrcmp(sourceText, fill.source) == 0) {
                return localization_.tr(fill.key);
            }
        }
        return {};
    }

    [[nodiscard]] bool isEmpty() const override { return false; }

private:
    const Localization& localization_;
    QTranslator catalogue_;
};

void sendLanguageChange()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    // Sent, not posted, so every text is in the new language when setLocale returns; each
    // window passes the event on to its children.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &change);
    }
}

}  // namespace

const QStringList& Localization::supportedLocales()
{
    static const QStringList locales{
        QStringLiteral("en-US"), QStringLiteral("en-GB"), QStringLiteral("en-CA"), QStringLiteral("en-AU"),
        QStringLiteral("ar-SA"), QStringLiteral("ca-ES"), QStringLiteral("cs-CZ"), QStringLiteral("da-DK"),
        QStringLiteral("de-DE"), QStringLiteral("el-GR"), QStringLiteral("es-ES"), QStringLiteral("es-MX"),
        QStringLiteral("fi-FI"), QStringLiteral("fr-FR"), QStringLiteral("he-IL"), QStringLiteral("hi-IN"),
        QStringLiteral("hr-HR"), QStringLiteral("hu-HU"), QStringLiteral("id-ID"), QStringLiteral("it-IT"),
        QStringLiteral("ja-JP"), QStringLiteral("ko-KR"), QStringLiteral("ms-MY"), QStringLiteral("nl-NL"),
        QStringLiteral("no-NO"), QStringLiteral("pl-PL"), QStringLiteral("pt-BR"), QStringLiteral("pt-PT"),
        QStringLiteral("ro-RO"), QStringLiteral("ru-RU"), QStringLiteral("sk-SK"), QStringLiteral("sv-SE"),
        QStringLiteral("th-TH"), QStringLiteral("tr-TR"), QStringLiteral("uk-UA"), QStringLiteral("vi-VN"),
        QStringLiteral("zh-CN"), QStringLiteral("zh-TW"),
    };
    return locales;
}

QString Localization::fallbackLocale()
{
    return QStringLiteral("en-US");
}

void Localization::setStrict(bool strict)
{
    strictMode = strict;
}

bool Localization::isStrict()
{
    return strictMode;
}

Localization::Localization(const AssetBundle& assets, QSettings& settings, QObject* parent)
    : QObject(parent)
    , assets_(assets)
    , settings_(settings)
{
    fallback_ = load(fallbackLocale());
    const QString stored = settings_.value(settingsKey).toString();
    apply(supportedLocales().contains(stored) ? stored : fallbackLocale());
}

Localization::~Localization()
{
    if (qtTranslator_ != nullptr && QCoreApplication::instance() != nullptr) {
        QCoreApplication::removeTranslator(qtTranslator_.get());
    }
}

bool Localization::setLocale(const QString& code)
{
    if (!supportedLocales().contains(code)) {
        return false;
    }
    if (code != locale_) {
        settings_.setValue(settingsKey, code);
        apply(code);
    }
    return true;
}

void Localization::apply(const QString& code)
{
    locale_ = code;
    texts_ = code == fallbackLocale() ? fallback_ : load(code);
    QLocale::setDefault(widgetLocale(code));
    // The core's date formats follow the same locale as the texts.
    setFormatLocale(code.toStdString());
    installQtTranslations(code);
    QGuiApplication::setLayoutDirection(isRightToLeft(code) ? Qt::RightToLeft : Qt::LeftToRight);
    sendLanguageChange();
    emit localeChanged(code);
}

void Localization::installQtTranslations(const QString& code)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    if (qtTranslator_ != nullptr) {
        QCoreApplication::removeTranslator(qtTranslator_.get());
        qtTranslator_.reset();
    }
    auto translator = std::make_unique<QtTexts>(*this, widgetLocale(code));
    QCoreApplication::installTranslator(translator.get());
    qtTranslator_ = std::move(translator);
}

Localization::Texts Localization::load(const QString& code) const
{
    std::string text;
    try {
        text = assets_.loadString("assets/translations/" + code.toStdString() + ".json");
    } catch (const AssetError&) {
        // Locales without a file of their own show every text in English.
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (!document.isObject()) {
        logError(logName,
                 "Unreadable translations of " + code.toStdString() + ": " + error.errorString().toStdString());
        return {};
    }
    Texts texts;
    flatten(document.object(), {}, texts);
    return texts;
}

QString Localization::tr(LocalizationKeys key, const NamedArgs& args) const
{
    const std::string_view dotted = dottedKey(key);
    return trKey(QString::fromUtf8(dotted.data(), static_cast<qsizetype>(dotted.size())), args);
}

QString Localization::trText(const UserText& text) const
{
    NamedArgs args;
    for (const auto& [name, value] : text.args) {
        args.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    return trKey(QString::fromStdString(text.key), args);
}

QString Localization::trKey(const QString& dottedKey, const NamedArgs& givenArgs) const
{
    NamedArgs args = givenArgs;
    const auto failure = args.find(errorArgument);
    if (failure != args.end() && looksLikeCode(*failure)) {
        const std::string_view sentence = errorCodeTextKey(failure->toStdString());
        *failure = trKey(QString::fromUtf8(sentence.data(), static_cast<qsizetype>(sentence.size())));
    }
    const auto own = texts_.constFind(dottedKey);
    const auto english = fallback_.constFind(dottedKey);
    if (own == texts_.constEnd() && english == fallback_.constEnd()) {
        report(QStringLiteral("Missing translation \"%1\"").arg(dottedKey));
        return dottedKey;
    }
    if (own != texts_.constEnd()) {
        try {
            return fill(dottedKey, *own, locale_, args);
        } catch (const FormatError& error) {
            report(unreadable(dottedKey, locale_, error));
            if (english == fallback_.constEnd() || locale_ == fallbackLocale()) {
                return *own;
            }
        }
    }
    try {
        return fill(dottedKey, *english, fallbackLocale(), args);
    } catch (const FormatError& error) {
        report(unreadable(dottedKey, fallbackLocale(), error));
        return *english;
    }
}

QString Localization::fill(const QString& dottedKey, const QString& text, const QString& textLocale,
                           const NamedArgs& args) const
{
    // On a right-to-left page every value put in (a product's name, a code, a path, a price, a
    // price ending) is set apart by first-strong isolates, so that its own direction holds and its
    // neutral characters keep their places: "#E7E7E9" stays "#E7E7E9", "com.example.app" does not
    // lose its dots to the Arabic around it, "100 Coach Tokens" does not become "Coach Tokens 100"
    // nor ".09" "09."; also in an English text that stands in for a missing translation there. The
    // runs the text itself writes left to right (a file's extension, a UUID, a product's name, a
    // count) are set apart too, unless the translator already did, and a text of the language
    // that opens with one of them still reads from the right.
    const bool rightToLeft = isRightToLeft(textLocale) || isRightToLeft(locale_);
    // Most texts hold bare placeholders at most and never reach ICU.
    const bool typed = text.contains(QLatin1Char('{')) && hasTypedArgument(text.toStdString());
    const NamedArgs shown = rightToLeft ? isolatedArguments(args, typed) : isolatedForeignArguments(args, typed);
    const QString filled
        = typed ? formatTyped(dottedKey, text, textLocale, shown) : fillPlaceholders(dottedKey, text, shown);
    if (!rightToLeft) {
        return filled;
    }
    const std::string runs = isolatedLeftToRightRuns(filled.toStdString());
    // A right-to-left text that opens with a value or a Latin run still reads from the right.
    return QString::fromStdString(isRightToLeft(textLocale) ? rightToLeftParagraph(runs) : runs);
}

QString Localization::formatTyped(const QString& dottedKey, const QString& text, const QString& textLocale,
                                  const NamedArgs& args) const
{
    const std::string message = text.toStdString();
    std::map<std::string, std::string> arguments;
    for (const std::string& name : readMessage(message).arguments) {
        const auto argument = args.constFind(QString::fromStdString(name));
        if (argument == args.constEnd()) {
            // ICU leaves the argument as "{name}", as the placeholders do.
            report(QStringLiteral("Missing argument \"%1\" of translation \"%2\"")
                       .arg(QString::fromStdString(name), dottedKey));
            continue;
        }
        arguments.emplace(name, argument->toStdString());
    }
    return QString::fromStdString(formatMessage(textLocale.toStdString(), message, arguments));
}

QString Localization::fillPlaceholders(const QString& dottedKey, const QString& text, const NamedArgs& args) const
{
    QString result;
    result.reserve(text.size());
    qsizetype done = 0;
    for (qsizetype open = text.indexOf(QLatin1Char('{')); open >= 0; open = text.indexOf(QLatin1Char('{'), open + 1)) {
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) {
            break;
        }
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        if (!isPlaceholderName(name)) {
            continue;
        }
        const auto argument = args.constFind(name.toString());
        if (argument == args.constEnd()) {
            report(QStringLiteral("Missing argument \"%1\" of translation \"%2\"").arg(name, dottedKey));
            continue;
        }
        result += QStringView(text).mid(done, open - done);
        result += *argument;
        done = close + 1;
        open = close;
    }
    result += QStringView(text).mid(done);
    return result;
}

void Localization::report(const QString& fault) const
{
    if (strictMode) {
        throw StateError(fault.toStdString());
    }
    if (!reported_.contains(fault)) {
        reported_.insert(fault);
        logWarning(logName, fault.toStdString());
    }
}

MessageTranslator Localization::messageTranslator() const
{
    return [this](const std::string& key, const std::map<std::string, std::string>& args) {
        NamedArgs named;
        for (const auto& [name, value] : args) {
            named.insert(QString::fromStdString(name), QString::fromStdString(value));
        }
        return trKey(QString::fromStdString(key), named).toStdString();
    };
}

}  // namespace ferrolin
