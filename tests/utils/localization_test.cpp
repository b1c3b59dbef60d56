/*
 * Tests for Localization: looking texts up by key, filling named placeholders and plural forms,
 * falling back to English key by key, strict and lenient handling of bad lookups, and what a
 * locale switch changes for the whole process. Each test builds a Localization over an asset
 * bundle and a QSettings backed by an INI file in a temporary directory. The chosen locale is
 * stored under "localization/locale" and read back when a Localization is constructed. Because a
 * switch changes the Qt default locale, the layout direction and Qt's own translations, and
 * strictness is a static flag, the scoped helpers put all of these back when each test ends.
 */
#include "utils/localization.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/memory_asset_bundle.h"
#include "foundation/asset_bundle.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "services/support/qt_resource_asset_bundle.h"

namespace ferrolin {
namespace {

using Args = Localization::NamedArgs;

// Restores what a locale switch changes for the whole process.
class ScopedProcessLocale {
public:
    ~ScopedProcessLocale()
    {
        QLocale::setDefault(locale_);
        QGuiApplication::setLayoutDirection(direction_);
    }

private:
    // A default-constructed QLocale is the process default at that moment, so both fields record
    // the state from when the fixture was built, before any test switches locale.
    QLocale locale_;
    Qt::LayoutDirection direction_ = QGuiApplication::layoutDirection();
};

class ScopedStrictMode {
public:
    // The strict flag is static, set through the class rather than an instance, so without this
    // restore it would leak into every later test.
    explicit ScopedStrictMode(bool strict) { Localization::setStrict(strict); }
    ~ScopedStrictMode() { Localization::setStrict(previous_); }

private:
    // Member initialisers run before the constructor body, so this reads the old flag before
    // setStrict overwrites it.
    bool previous_ = Localization::isStrict();
};

// Sets its text from the current locale whenever the language changes, as every screen does.
class TranslatedLabel : public QLabel {
public:
    // Only a reference is kept, so the Localization must outlive the label.
    TranslatedLabel(const Localization& localization, QWidget* parent)
        : QLabel(parent)
        , localization_(localization)
    {
        retranslate();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // The widget test relies on setLocale leading to this event reaching every live widget;
        // nothing calls retranslate directly.
        if (event->type() == QEvent::LanguageChange) {
            retranslate();
        }
        // Passing the event on keeps QLabel's own handling of this and every other change event.
        QLabel::changeEvent(event);
    }

private:
    void retranslate() { setText(localization_.tr(LocalizationKeys::apps)); }

    const Localization& localization_;
};

class LocalizationTest : public ::testing::Test {
protected:
    LocalizationTest()
    {
        // en-US holds three keys and de-DE only "apps.title", so a de-DE lookup of "save" has to
        // fall back to English.
        assets.put("assets/translations/en-US.json",
                   R"({"apps": {"title": "Apps"}, "app_list": {"apps_count": "{count} apps"}, "save": "Save"})");
        assets.put("assets/translations/de-DE.json", R"json({"apps": {"title": "Apps (de)"}})json");
    }

    // A separate opener lets a test drop the settings object and open the same file again, as if
    // the program had restarted.
    [[nodiscard]] std::unique_ptr<QSettings> openSettings() const
    {
        return std::make_unique<QSettings>(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    }

    // Members are built in declaration order, so directory exists before settings opens a file in
    // it. They are destroyed in reverse order, so settings releases the file before the directory
    // is removed.
    ScopedProcessLocale processLocale;
    QTemporaryDir directory;
    MemoryAssetBundle assets;
    std::unique_ptr<QSettings> settings = openSettings();
};

TEST_F(LocalizationTest, FillsTheNamedArguments)
{
    const DirectoryAssetBundle shipped(FERROLIN_ASSETS_DIR "/..");
    const Localization localization(shipped, *settings);
    // With a count of "3", the text must contain the digit and no leftover brace, so the
    // placeholder was replaced.
    const QString text = localization.tr(LocalizationKeys::appListAppsCount, {{"count", "3"}});
    EXPECT_TRUE(text.contains(QLatin1String("3"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('{'))) << text.toStdString();
    EXPECT_EQ(localization.trKey(QStringLiteral("feature_ux.preview.hero_title")), QStringLiteral("Price preview"));
}

TEST_F(LocalizationTest, ShipsTheEnglishTextsInTheResources)
{
    const QtResourceAssetBundle resources;
    const Localization localization(resources, *settings);
    EXPECT_EQ(localization.tr(LocalizationKeys::settings), QStringLiteral("Settings"));
}

TEST_F(LocalizationTest, LeavesBracesThatAreNoPlaceholderAlone)
{
    // This replaces the fixture's English file for this test only.
    assets.put("assets/translations/en-US.json", R"({"save": "Save {count} {not a name} {}"})");
    const Localization localization(assets, *settings);
    // The value "{count}" is put in once and not expanded again, and "{not a name}" and "{}" are
    // not valid names. So the text comes out exactly as written.
    EXPECT_EQ(localization.trKey(QStringLiteral("save"), {{"count", "{count}"}}),
              QStringLiteral("Save {count} {not a name} {}"));
}

TEST_F(LocalizationTest, StrictModeThrowsOnAMissingKeyOrArgument)
{
    const ScopedStrictMode strict(true);
    const Localization localization(assets, *settings);
    // The three throws cover an unknown key, a missing argument, and an argument whose name
    // ("counts") does not match the placeholder.
    EXPECT_THROW((void)localization.trKey(QStringLiteral("no.such.key")), StateError);
    EXPECT_THROW((void)localization.tr(LocalizationKeys::appListAppsCount), StateError);
    EXPECT_THROW((void)localization.tr(LocalizationKeys::appListAppsCount, {{"counts", "3"}}), StateError);
}

TEST_F(LocalizationTest, OtherwiseShowsTheKeyAndLogsOncePerKey)
{
    const ScopedStrictMode lenient(false);
    ScopedLogCapture log;
    const Localization localization(assets, *settings);
    // Each lookup runs twice, yet only two log lines are expected, so each missing key or argument
    // is reported only once.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(localization.trKey(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
        // In lenient mode a missing key yields the key itself, and an unfilled placeholder stays
        // in the text as written.
        EXPECT_EQ(localization.tr(LocalizationKeys::appListAppsCount), QStringLiteral("{count} apps"));
    }
    EXPECT_EQ(log.sink().messages("Localization"),
              (std::vector<std::string>{"Missing translation \"no.such.key\"",
                                        "Missing argument \"count\" of translation \"app_list.apps_count\""}));
}

TEST_F(LocalizationTest, FallsBackToEnglishPerKey)
{
    Localization localization(assets, *settings);
    ASSERT_TRUE(localization.setLocale(QStringLiteral("de-DE")));
    EXPECT_EQ(localization.tr(LocalizationKeys::apps), QStringLiteral("Apps (de)"));
    EXPECT_EQ(localization.tr(LocalizationKeys::save), QStringLiteral("Save"));
    // A locale without a file of its own is all English.
    ASSERT_TRUE(localization.setLocale(QStringLiteral("fr-FR")));
    EXPECT_EQ(localization.tr(LocalizationKeys::apps), QStringLiteral("Apps"));
}

// Qt's own dialogs (the file pickers, the standard buttons) speak the chosen language too, from
// the start and after a switch.
TEST_F(LocalizationTest, QtsOwnTextsFollowTheLanguage)
{
    // These ask Qt's translation system directly with Qt's own contexts, so they show which Qt
    // translations are installed at the moment.
    const auto qtCancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    const auto qtFileName = [] { return QCoreApplication::translate("QFileDialog", "File &name:"); };
    {
        // This first object only stores de-DE in the settings. It is gone before the object under
        // test is built.
        Localization localization(assets, *settings);
        ASSERT_TRUE(localization.setLocale(QStringLiteral("de-DE")));
    }
    struct Case {
        QString locale;
        QString cancel;
        QString fileName;
    };
    const std::vector<Case> cases{
        {QStringLiteral("de-DE"), QStringLiteral("Abbrechen"), QStringLiteral("Datei&name:")},
        {QStringLiteral("ja-JP"), QStringLiteral("キャンセル"), QString()},
        {QStringLiteral("en-US"), QStringLiteral("Cancel"), QStringLiteral("File &name:")},
    };
    // Started in the stored language, de-DE.
    Localization localization(assets, *settings);
    // No setLocale has run on this object yet, so Qt's German text must come from the stored
    // locale applied at construction.
    EXPECT_EQ(qtCancel(), QStringLiteral("Abbrechen"));
    for (const Case& c : cases) {
        ASSERT_TRUE(localization.setLocale(c.locale));
        EXPECT_EQ(qtCancel(), c.cancel) << c.locale.toStdString();
        if (!c.fileName.isEmpty()) {
            EXPECT_EQ(qtFileName(), c.fileName) << c.locale.toStdString();
        }
    }
}

TEST_F(LocalizationTest, RestoresTheStoredLocaleAtStart)
{
    {
        Localization localization(assets, *settings);
        EXPECT_EQ(localization.locale(), QStringLiteral("en-US"));
        ASSERT_TRUE(localization.setLocale(QStringLiteral("de-DE")));
    }
    // Dropping the QSettings writes its pending changes to the file, so the new object reads de-DE
    // from disk.
    settings.reset();
    settings = openSettings();
    // Resetting the default to C makes the last check prove that construction sets the process
    // locale. QLocale names use an underscore ("de_DE") where the locale codes use a hyphen.
    QLocale::setDefault(QLocale::c());
    const Localization restored(assets, *settings);
    EXPECT_EQ(restored.locale(), QStringLiteral("de-DE"));
    EXPECT_EQ(restored.tr(LocalizationKeys::apps), QStringLiteral("Apps (de)"));
    EXPECT_EQ(QLocale().name(), QStringLiteral("de_DE"));
}

TEST_F(LocalizationTest, StartsInEnglishWhenTheStoredLocaleIsNoLongerOffered)
{
    // A stored code that is not in the supported list is ignored, and the start falls back to
    // en-US.
    settings->setValue(QStringLiteral("localization/locale"), QStringLiteral("xx-YY"));
    const Localization localization(assets, *settings);
    EXPECT_EQ(localization.locale(), QStringLiteral("en-US"));
}

TEST_F(LocalizationTest, OffersTheLocalesInOrder)
{
    const QStringList& locales = Localization::supportedLocales();
    // The list's length, first, fifth and last entries are fixed, so adding or reordering locales
    // must update these checks.
    ASSERT_EQ(locales.size(), 38);
    EXPECT_EQ(locales.front(), QStringLiteral("en-US"));
    EXPECT_EQ(locales.at(4), QStringLiteral("ar-SA"));
    EXPECT_EQ(locales.back(), QStringLiteral("zh-TW"));
    EXPECT_EQ(Localization::fallbackLocale(), QStringLiteral("en-US"));
}

TEST_F(LocalizationTest, RefusesALocaleOutsideTheList)
{
    Localization localization(assets, *settings);
    ASSERT_TRUE(localization.setLocale(QStringLiteral("de-DE")));
    // A bare language ("de"), the underscore form ("de_DE") and the empty string are all refused
    // as well.
    for (const char* code : {"xx-YY", "de", "de_DE", ""}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(localization.setLocale(QString::fromLatin1(code)));
        EXPECT_EQ(localization.locale(), QStringLiteral("de-DE"));
        // A refused code must change neither the current locale nor the stored value.
        EXPECT_EQ(settings->value(QStringLiteral("localization/locale")).toString(), QStringLiteral("de-DE"));
    }
}

TEST_F(LocalizationTest, ArabicAndHebrewReadRightToLeft)
{
    Localization localization(assets, *settings);
    struct Case {
        const char* code;
        Qt::LayoutDirection direction;
    };
    for (const Case& c : {Case{"ar-SA", Qt::RightToLeft}, Case{"en-GB", Qt::LeftToRight},
                          Case{"he-IL", Qt::RightToLeft}, Case{"ja-JP", Qt::LeftToRight}}) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(localization.setLocale(QString::fromLatin1(c.code)));
        // The direction is set on the application as a whole, not on any one widget.
        EXPECT_EQ(QGuiApplication::layoutDirection(), c.direction);
    }
}

TEST_F(LocalizationTest, WidgetsTakeTheNewTextsWithoutBeingRebuilt)
{
    Localization localization(assets, *settings);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new TranslatedLabel(localization, &window);
    layout->addWidget(label);
    window.show();
    // The label's text is set once, in its constructor, from the starting locale, en-US.
    EXPECT_EQ(label->text(), QStringLiteral("Apps"));

    ASSERT_TRUE(localization.setLocale(QStringLiteral("de-DE")));
    EXPECT_EQ(label->text(), QStringLiteral("Apps (de)"));
    // The same label object is still the window's child, so its text changed in place rather than
    // the widget being replaced.
    EXPECT_EQ(window.findChild<TranslatedLabel*>(), label);

    // English standing in for Arabic is set apart as one run, so that it keeps its order on a
    // right-to-left page.
    ASSERT_TRUE(localization.setLocale(QStringLiteral("ar-SA")));
    // The fixture has no ar-SA file, so "Apps" is the English fallback. It is wrapped in U+2068
    // and U+2069, the Unicode first-strong-isolate and pop-directional-isolate marks.
    EXPECT_EQ(label->text(), QChar(0x2068) + QStringLiteral("Apps") + QChar(0x2069));
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
}

TEST_F(LocalizationTest, TranslatesTheComputationsRowMessages)
{
    const DirectoryAssetBundle shipped(FERROLIN_ASSETS_DIR "/..");
    const Localization localization(shipped, *settings);
    // The translator is a callable over std::string, so code that does not use Qt strings can
    // still get localised messages.
    const MessageTranslator translate = localization.messageTranslator();
    const std::string message = translate("exchange_rate_missing", {{"targetCurrency", "EUR"}});
    EXPECT_NE(message.find("EUR"), std::string::npos) << message;
    // The target currency appears in the message and no brace is left, so the placeholder was
    // filled.
    EXPECT_EQ(message.find('{'), std::string::npos) << message;
}

// Translations that count: en-US, Polish with its three forms, Japanese with one, and a
// Russian file whose plural does not parse.
class LocalizationPluralTest : public LocalizationTest {
protected:
    [[nodiscard]] QString appsIn(const char* locale, int count)
    {
        // A failed switch is recorded with EXPECT, because a helper that returns a value cannot
        // use ASSERT. The lookup then runs in whatever locale is current.
        EXPECT_TRUE(localization.setLocale(QString::fromLatin1(locale)));
        return localization.tr(LocalizationKeys::appListAppsCount, {{"count", QString::number(count)}});
    }

    // Declared before the localization member, so the bundle is already built when the member
    // initialiser uses it.
    const DirectoryAssetBundle fixtures{FERROLIN_FIXTURES_DIR "/localization"};
    Localization localization{fixtures, *settings};
};

TEST_F(LocalizationPluralTest, EachLocaleTakesTheFormsOfItsCount)
{
    struct Case {
        const char* locale;
        int count;
        const char* text;
    };
    for (const Case& c :
         {Case{"en-US", 1, "1 app"}, Case{"en-US", 2, "2 apps"}, Case{"en-US", 0, "0 apps"},
          Case{"pl-PL", 1, "1 aplikacja"}, Case{"pl-PL", 2, "2 aplikacje"}, Case{"pl-PL", 5, "5 aplikacji"},
          Case{"pl-PL", 22, "22 aplikacje"}, Case{"ja-JP", 1, "1個のアプリ"}, Case{"ja-JP", 2, "2個のアプリ"}}) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.count));
        EXPECT_EQ(appsIn(c.locale, c.count), QString::fromUtf8(c.text));
    }
}

TEST_F(LocalizationPluralTest, FillsThePlaceholdersInsideAPlural)
{
    ASSERT_TRUE(localization.setLocale(QStringLiteral("pl-PL")));
    // A plural text can hold other placeholders besides the count, and each is filled after the
    // form is chosen.
    EXPECT_EQ(localization.trKey(QStringLiteral("territories"), {{"count", "5"}, {"store", "Google Play"}}),
              QStringLiteral("5 terytoriów w Google Play"));
    // The count follows the locale's digits and grouping.
    EXPECT_EQ(localization.trKey(QStringLiteral("territories"), {{"count", "12345"}, {"store", "Google Play"}}),
              QString::fromUtf8("12\u00a0345 terytoriów w Google Play"));
}

TEST_F(LocalizationPluralTest, TheShippedEnglishTextsCount)
{
    const DirectoryAssetBundle shipped(FERROLIN_ASSETS_DIR "/..");
    const Localization english(shipped, *settings);
    EXPECT_EQ(english.tr(LocalizationKeys::appListAppsCount, {{"count", "1"}}), QStringLiteral("1 app"));
    EXPECT_EQ(english.tr(LocalizationKeys::appListAppsCount, {{"count", "2"}}), QStringLiteral("2 apps"));
    // With both counts at 1 the shipped text uses the singular "account".
    EXPECT_EQ(english.tr(LocalizationKeys::featureUxDashboardConnectionSummary, {{"healthy", "1"}, {"total", "1"}}),
              QStringLiteral("1 of 1 account healthy"));
}

TEST_F(LocalizationPluralTest, IsolatesTheValuesPutIntoARightToLeftText)
{
    const DirectoryAssetBundle shipped(FERROLIN_ASSETS_DIR "/..");
    Localization shippedTexts(shipped, *settings);
    const QString isolatedPath = QChar(0x2068) + QStringLiteral("/tmp/#1.json") + QChar(0x2069);
    const Localization::NamedArgs path{{QStringLiteral("path"), QStringLiteral("/tmp/#1.json")}};
    // In en-US no isolate marks are added, so the marks belong to right-to-left locales only.
    EXPECT_FALSE(shippedTexts.tr(LocalizationKeys::connectionsTemplateSavedTo, path).contains(QChar(0x2068)));
    ASSERT_TRUE(shippedTexts.setLocale(QStringLiteral("ar-SA")));
    EXPECT_TRUE(shippedTexts.tr(LocalizationKeys::connectionsTemplateSavedTo, path).contains(isolatedPath));
    // A product's name that starts with a number keeps its order: "100 Coach Tokens", not
    // "Coach Tokens 100".
    const QString product = QStringLiteral("100 Coach Tokens");
    const QString title = shippedTexts.trKey(QStringLiteral("bulk_pricing.dialogs.revert_title"),
                                             {{QStringLiteral("product"), product}});
    EXPECT_TRUE(title.contains(QChar(0x2068) + product + QChar(0x2069))) << title.toStdString();
    // Counts stay numbers for the plural forms, in Western digits.
    const QString summary = shippedTexts.tr(
        LocalizationKeys::featureUxDashboardConnectionSummary,
        {{QStringLiteral("healthy"), QStringLiteral("2")}, {QStringLiteral("total"), QStringLiteral("13")}});
    EXPECT_TRUE(summary.contains(QStringLiteral("2")) && summary.contains(QStringLiteral("13")))
        << summary.toStdString();
    // The count 2 must not be rewritten into another digit set, or the plural rules could no
    // longer read it as a number.
    EXPECT_FALSE(summary.contains(QChar(0x0662))) << summary.toStdString();
    ASSERT_TRUE(shippedTexts.setLocale(QStringLiteral("en-US")));
}

TEST_F(LocalizationPluralTest, StrictModeNamesTheKeyAndLocaleOfABrokenPlural)
{
    const ScopedStrictMode strict(true);
    ASSERT_TRUE(localization.setLocale(QStringLiteral("ru-RU")));
    // A broken plural text throws in strict mode, and the message names both the key and the
    // locale.
    try {
        (void)localization.tr(LocalizationKeys::appListAppsCount, {{"count", "2"}});
        ADD_FAILURE() << "A broken plural passed";
    } catch (const StateError& error) {
        EXPECT_NE(error.message().find("\"app_list.apps_count\" in ru-RU"), std::string::npos) << error.message();
    }
    // A count that is no number is the caller's fault, and as loud.
    ASSERT_TRUE(localization.setLocale(QStringLiteral("en-US")));
    // A count that does not parse as a number throws in strict mode, and so does a missing count.
    EXPECT_THROW((void)localization.tr(LocalizationKeys::appListAppsCount, {{"count", "two"}}), StateError);
    EXPECT_THROW((void)localization.tr(LocalizationKeys::appListAppsCount), StateError);
}

TEST_F(LocalizationPluralTest, OtherwiseABrokenPluralShowsTheEnglishText)
{
    const ScopedStrictMode lenient(false);
    ScopedLogCapture log;
    for (int i = 0; i < 2; ++i) {
        // The unparsable ru-RU plural is replaced by the English text, with its form chosen for 2.
        EXPECT_EQ(appsIn("ru-RU", 2), QStringLiteral("2 apps"));
    }
    const std::vector<std::string> messages = log.sink().messages("Localization");
    // Two lookups give only one log line, so each broken plural is reported once.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages.front().starts_with("Unreadable translation \"app_list.apps_count\" in ru-RU"))
        << messages.front();
}

}  // namespace
}  // namespace ferrolin
