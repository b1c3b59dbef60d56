/*
 * Exercises the adapter's static text helpers without any network. These are reading a price
 * string into an amount and currency, finding a currency from a code, a symbol or a market,
 * stripping tags, decoding entities, and pulling name and price rows out of store page markup.
 * Table-driven tests run each case under SCOPED_TRACE, so a failure names its input. Page tests
 * build markup with row() and compare whole IAPItem vectors, so order, duplicates and every field
 * count.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/apple/apple_competitor_store_adapter.h"

namespace ferrolin {
namespace {

using Adapter = AppleCompetitorStoreAdapter;
using Parsed = Adapter::ParsedPrice;

// Builds one div whose class is "text-pair" plus classSuffix, holding a name span and then a price
// span. A suffix of " text-pair--wide" gives class="text-pair text-pair--wide".
std::string row(const std::string& name, const std::string& price, const std::string& classSuffix = "")
{
    return "<div class=\"text-pair" + classSuffix + "\">\n  <span>" + name + "</span>\n  <span>" + price
        + "</span>\n</div>\n";
}

TEST(AppleCompetitorPriceText, FormattedPricesGiveAmountAndCurrency)
{
    struct Case {
        std::string text;
        std::string market;
        // std::nullopt means the text must be rejected; otherwise amount and currency must both
        // match.
        std::optional<Parsed> expected;
    };
    // A currency in the text wins over the market ("1.234,56 €" in US gives EUR). The market fills
    // in only when the text names none. "4.99" and "$4.99" in XX have neither source and fail.
    // "-0.00" passes as 0.0 while "-5.00" is rejected.
    const std::vector<Case> cases{
        {"1.234,56 €", "US", Parsed{1234.56, "EUR"}},
        {"$1,234.56", "US", Parsed{1234.56, "USD"}},
        {"Rp 15.000", "ID", Parsed{15000.0, "IDR"}},
        {"12,99 TRY", "XX", Parsed{12.99, "TRY"}},
        {"₩1,100", "XX", Parsed{1100.0, "KRW"}},
        {"CA$4.99", "US", Parsed{4.99, "CAD"}},
        {"usd 3", "XX", Parsed{3.0, "USD"}},
        // A lone separator is decimal only with exactly two digits after it.
        {"1.5", "DE", Parsed{15.0, "EUR"}},
        {"1,5", "DE", Parsed{15.0, "EUR"}},
        {"1,50", "DE", Parsed{1.5, "EUR"}},
        {"1.234", "DE", Parsed{1234.0, "EUR"}},
        {"-0.00", "DE", Parsed{0.0, "EUR"}},
        {"-5.00", "DE", std::nullopt},
        {"1-2", "DE", std::nullopt},
        {"Free", "US", std::nullopt},
        {"4.99", "XX", std::nullopt},
        {"$4.99", "XX", std::nullopt},
        {"", "DE", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + c.market);
        EXPECT_EQ(Adapter::parseFormattedPrice(c.text, c.market), c.expected);
    }
}

TEST(AppleCompetitorPriceText, CurrencyFromCodeThenSymbolTableOrder)
{
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"CA$4.99", "CAD"},      {"A$4.99", "AUD"},       {"jp¥800", "JPY"},       {"US$ 4.99 SGD", "SGD"},
        {"€4,99EUR", "EUR"},     {"12USD", std::nullopt}, {"$4.99", std::nullopt}, {"¥500", std::nullopt},
        {"kr 49", std::nullopt}, {"£0.99", "GBP"},        {"₱49", "PHP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Adapter::currencyFromFormattedPrice(c.text), c.expected);
    }
    // Market lookup ignores case; "XK" has no entry.
    EXPECT_EQ(Adapter::currencyForCountry("de"), "EUR");
    EXPECT_EQ(Adapter::currencyForCountry("TR"), "TRY");
    EXPECT_EQ(Adapter::currencyForCountry("XK"), std::nullopt);
}

TEST(AppleCompetitorPriceText, TagsAreStrippedAndSevenEntitiesDecodedAmpFirst)
{
    // Only real tags go; a lone "<" followed by a space stays as text.
    EXPECT_EQ(Adapter::stripHtml("<b>Pro</b> <i class=\"x\">Pack</i> a < b"), "Pro Pack a < b");
    EXPECT_EQ(Adapter::decodeHtmlEntities("Tips &amp; Tricks"), "Tips & Tricks");
    // "&amp;" is decoded first, so "&amp;lt;" becomes "&lt;" and then "<". "&nbsp;" becomes a
    // space, and "&euro;" is not among the decoded entities, so it stays literal.
    EXPECT_EQ(Adapter::decodeHtmlEntities("&amp;lt;&quot;&#39;&#x27;&nbsp;&gt;&euro;"), "<\"'' >&euro;");
}

TEST(AppleCompetitorPriceText, PageRowsInPageOrderEachOnce)
{
    // The second "Pro €4,99" row gives no second item. The empty-name and blank-price rows give
    // nothing. The uppercase DIV is not matched.
    const std::string html = "<html><body>" + row("Pro", "€4,99") + row("Pro", "€4,99", " text-pair--wide")
        + row("Tips &amp; Tricks", "<strong>$1.99</strong>") + row("&lt;b&gt;Gold&lt;/b&gt;", "2,49 €")
        + row("Pro", "€9,99") + row("", "€1,00") + row("Nameless price", " ")
        + "<DIV class=\"text-pair\"><span>Upper</span><span>€1</span></DIV></body></html>";

    const std::vector<IAPItem> expected{
        {.name = "Pro", .price = "€4,99", .priceAmount = 4.99, .currencyCode = "EUR"},
        {.name = "Tips & Tricks", .price = "$1.99", .priceAmount = 1.99, .currencyCode = "EUR"},
        {.name = "<b>Gold</b>", .price = "2,49 €", .priceAmount = 2.49, .currencyCode = "EUR"},
        {.name = "Pro", .price = "€9,99", .priceAmount = 9.99, .currencyCode = "EUR"},
    };
    EXPECT_EQ(Adapter::parseIapItems(html, "DE"), expected);
}

TEST(AppleCompetitorPriceText, UnreadablePriceKeepsTheRowWithoutAmount)
{
    const std::vector<IAPItem> expected{
        {.name = "Coins", .price = "Free", .priceAmount = std::nullopt, .currencyCode = std::nullopt}};
    // An unreadable price keeps the row and its raw text; only amount and currency are left empty.
    EXPECT_EQ(Adapter::parseIapItems(row("Coins", "Free"), "US"), expected);
}

TEST(AppleCompetitorPriceText, HostileMarkupNeverBreaksTheParser)
{
    std::string unclosed;
    // Twenty thousand opened divs and spans that never close must give no rows.
    for (int i = 0; i < 20000; ++i) {
        unclosed += "<div class=\"text-pair\"><span>x";
    }
    const std::string invalidUtf8 = row("Pro\xff\xfe", "\xc3\x28 4,99 \xe2\x82");

    EXPECT_TRUE(Adapter::parseIapItems(unclosed, "DE").empty());
    const std::vector<IAPItem> items = Adapter::parseIapItems(invalidUtf8, "DE");
    ASSERT_EQ(items.size(), 1u);
    // The invalid bytes around the digits do not stop "4,99" from being read.
    EXPECT_EQ(items[0].priceAmount, 4.99);
    EXPECT_EQ(Adapter::parseIapItems("", "DE"), std::vector<IAPItem>{});
}

}  // namespace
}  // namespace ferrolin
