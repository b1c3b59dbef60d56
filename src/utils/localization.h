#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "logic/message_translator.h"
#include "utils/localization_keys.h"

class QSettings;
class QTranslator;

namespace ferrolin {

class AssetBundle;
struct UserText;

// The user-interface texts of the current locale. Texts come from one JSON file per locale
// ("assets/translations/<locale>.json", objects nested by the dotted keys); a key the locale's
// file lacks falls back to en-US, and a key en-US lacks too shows as the key itself. Placeholders
// are written "{name}" and filled from the named arguments; an argument named "error" that holds a
// failure code ("rate_limited") is filled with that code's sentence, so that no code reaches a
// screen. A text whose words follow a number is an ICU message,
// "{count, plural, one {# app} other {# apps}}", formatted under the plural rules of its locale; its count is passed as digits ({"count", QString::number(n)}).
//
// A missing key, a placeholder without its argument, or a text ICU cannot read is a fault in the
// application: in strict mode (the test programs) it throws StateError; otherwise it is logged
// once per key under "Localization" and the text is shown as well as it can be (a translation
// ICU cannot read shows the en-US text of its key).
class Localization : public QObject {
    Q_OBJECT

public:
    using NamedArgs = QMap<QString, QString>;

    // The 38 locales the application offers, in the order it lists them ("en-US", "en-GB", …).
    [[nodiscard]] static const QStringList& supportedLocales();
    [[nodiscard]] static QString fallbackLocale();

    static void setStrict(bool strict);
    [[nodiscard]] static bool isStrict();

    // Reads the translations through `assets` and remembers the chosen locale in `settings`;
    // neither is owned and both must outlive this object. Starts in the locale stored on the
    // previous run when it is still supported, else in en-US, and applies it as a locale
    // change does (without storing it again).
    Localization(const AssetBundle& assets, QSettings& settings, QObject* parent = nullptr);
    ~Localization() override;

    [[nodiscard]] QString locale() const { return locale_; }

    // Switches to a supported locale: stores the choice, makes it the default QLocale (so
    // numbers, dates and prices follow it), gives Qt's own texts (the file dialogs, the standard
    // buttons) their translation of the language where Qt ships one, sets the layout direction
    // (right-to-left for Arabic and Hebrew) and sends QEvent::LanguageChange to every widget so that each one
    // sets its texts again in changeEvent(). Returns false and changes nothing for a locale
    // outside supportedLocales(); switching to the current locale does nothing.
    bool setLocale(const QString& code);

    [[nodiscard]] QString tr(LocalizationKeys key, const NamedArgs& args = {}) const;
    // For the few texts that are named by a literal dotted key rather than a LocalizationKeys value.
    [[nodiscard]] QString trKey(const QString& dottedKey, const NamedArgs& args = {}) const;
    // A text that rules and controllers hand over untranslated: its dotted key and arguments.
    [[nodiscard]] QString trText(const UserText& text) const;

    // trKey() for the Qt-free services. The translator refers to this object, which must
    // outlive it.
    [[nodiscard]] MessageTranslator messageTranslator() const;

signals:
    void localeChanged(const QString& code);

private:
    using Texts = QHash<QString, QString>;

    void apply(const QString& code);
    [[nodiscard]] Texts load(const QString& code) const;
    [[nodiscard]] QString fill(const QString& dottedKey, const QString& text, const QString& textLocale,
                               const NamedArgs& args) const;
    [[nodiscard]] QString fillPlaceholders(const QString& dottedKey, const QString& text, const NamedArgs& args) const;
    // Throws FormatError when ICU cannot read or format the text.
    [[nodiscard]] QString formatTyped(const QString& dottedKey, const QString& text, const QString& textLocale,
                                      const NamedArgs& args) const;
    // Throws in strict mode; otherwise logs the fault the first time it is seen.
    void report(const QString& fault) const;

    // Qt's own texts in the current language, Qt's translation filled in with ours where it has
    // none of a text its dialogs show.
    void installQtTranslations(const QString& code);

    const AssetBundle& assets_;
    QSettings& settings_;
    std::unique_ptr<QTranslator> qtTranslator_;
    QString locale_;
    Texts texts_;
    Texts fallback_;
    mutable QSet<QString> reported_;
};

}  // namespace ferrolin
