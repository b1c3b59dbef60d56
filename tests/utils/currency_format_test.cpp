/*
 * Checks formatCurrency. A currency code, trimmed and matched without regard to case, picks the
 * symbol and decimals for the default locale. Unknown or malformed codes are written as the code
 * before the amount. Formatters are cached per code and locale, and switching the language through
 * Localization changes the format. ScopedDefaultLocale sets both the Qt default locale and the
 * core's format locale for a test and restores both afterwards.
 */
#include "utils/currency_format.h"

#include <QGuiApplication>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fakes/memory_asset_bundle.h"
#include "foundation/locale_format.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// The widgets' and the core's locale together, as the localization layer sets them.
class ScopedDefaultLocale {
public:
    explicit ScopedDefaultLocale(const char* name)
    {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // The core takes a hyphenated tag, so en_US becomes en-US.
        setFormatLocale(QString::fromLatin1(name).replace(QLatin1Char('_'), QLatin1Char('-')).toStdString());
    }
    ~ScopedDefaultLocale()
    {
        QLocale::setDefault(previous_);
        setFormatLocale(previousFormat_);
        // The layout direction is put back to left to right after each test that uses this guard.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

private:
    QLocale previous_;
    // Captured by its initializer before the constructor body changes the format locale, just as
    // previous_ holds the default locale from before.
    std::string previousFormat_ = formatLocale();
};

TEST(FormatCurrency, UsesTheCurrencysSymbolAndDecimals)
{
    const ScopedDefaultLocale english("en_US");
    struct Case {
        const char* code;
        double amount;
        const char* expected;
    };
    for (const Case& c :
         {Case{"", 9.99, "$9.99"}, Case{"   ", 9.99, "$9.99"}, Case{" eur ", 9.99, "€9.99"},
          Case{"JPY", 1200, "¥1,200"}, Case{"usd", 1234567.5, "$1,234,567.50"}, Case{"GBP", 0.125, "£0.13"},
          Case{"EURO", 1, "EURO 1.00"}, Case{"XYZ", 2.5, "XYZ 2.50"}, Case{"E1", 3, "E1 3.00"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(formatCurrency(c.code, c.amount), QString::fromUtf8(c.expected));
    }
}

TEST(FormatCurrency, MakesOneFormatterPerCodeAndLocale)
{
    // A locale no other test formats in, so the process-wide cache starts empty for it.
    const ScopedDefaultLocale australian("en_AU");
    const std::size_t before = currencyFormatterCount();
    (void)formatCurrency("EUR", 1);
    (void)formatCurrency(" eur", 2);
    EXPECT_EQ(currencyFormatterCount(), before + 1);
    (void)formatCurrency("GBP", 3);
    EXPECT_EQ(currencyFormatterCount(), before + 2);
}

TEST(FormatCurrency, FollowsALanguageSwitch)
{
    const ScopedDefaultLocale restore("en_US");
    QTemporaryDir directory;
    QSettings settings(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    MemoryAssetBundle assets;
    Localization localization(assets, settings);
    EXPECT_EQ(formatCurrency("EUR", 9.99), QString::fromUtf8("€9.99"));
    ASSERT_TRUE(localization.setLocale(QStringLiteral("de-DE")));
    // After setLocale to de-DE, the same call gives a decimal comma and puts the sign after a
    // no-break space.
    EXPECT_EQ(formatCurrency("EUR", 9.99), QString::fromUtf8("9,99\u00a0€"));
    EXPECT_EQ(formatCurrency("EURO", 1234.5), QString::fromUtf8("EURO 1.234,50"));
}

}  // namespace
}  // namespace ferrolin
