/*
 * Turns competitor lookup results, watch snapshots and typed input into the values competitor
 * screens show or build strategies from. Strategy inputs flow from a price result through the
 * market and base price helpers into competitorFactorTable, which divides each market's dollar
 * price by the base's. In-app purchase prices are found by trimmed item name and borrow a market's
 * app price currency when the item names none. The rest are small pure mappings to text keys,
 * names and card text.
 */
#include "logic/competitor/competitor_screen_rules.h"

#include <algorithm>
#include <set>

#include "foundation/bidi_text.h"
#include "foundation/locale_format.h"
#include "foundation/text.h"
#include "logic/territory_names.h"
#include "models/iso_mappings.h"

namespace ferrolin {

namespace {

constexpr std::string_view kStrategyNamePrefix = "Competitor: ";
constexpr std::string_view kUsCountry = "US";
constexpr std::string_view kUsDollar = "USD";

// ASCII-only upper-casing: bytes outside a to z, those of multibyte characters included, pass
// through unchanged.
std::string upper(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
    return result;
}

// Units of `currency` per US dollar; the dollar itself is 1 when the table leaves it out.
std::optional<double> rateOf(const std::map<std::string, double>& ratesPerUsd, std::string_view currency)
{
    // The currency is trimmed and upper-cased before lookup, so a lower-case or padded code still
    // finds its entry.
    const std::string code = upper(trim(currency));
    // A rate of zero or below counts as absent, as it would divide by zero or give a negative
    // factor.
    if (const auto found = ratesPerUsd.find(code); found != ratesPerUsd.end() && found->second > 0.0) {
        return found->second;
    }
    // The dollar gets 1 only after the table fails it, so a positive USD entry in the table wins.
    if (code == kUsDollar) {
        return 1.0;
    }
    return std::nullopt;
}

// Returns the first item whose trimmed name equals the already trimmed name; later items of the
// same name are never reached.
const IAPItem* findIapItem(const IapCountryPrices& row, std::string_view trimmedName)
{
    for (const IAPItem& item : row.items) {
        if (trim(item.name) == trimmedName) {
            return &item;
        }
    }
    return nullptr;
}

// The item's price in the market, in its own currency or that of the market's app price.
std::optional<CompetitorMarketPrice> iapMarketPrice(const CompetitorPriceResult& result, const IapCountryPrices& row,
                                                    std::string_view trimmedName)
{
    const IAPItem* item = findIapItem(row, trimmedName);
    if (item == nullptr || !item->priceAmount) {
        return std::nullopt;
    }
    std::optional<std::string> currency = item->currencyCode;
    // A blank currency counts as none; the first app price row of the same market, codes compared
    // upper-cased, then lends its currency.
    if (!currency || trim(*currency).empty()) {
        currency.reset();
        for (const CountryPrice& price : result.prices) {
            if (upper(price.countryCode) == upper(row.countryCode)) {
                currency = price.currency;
                break;
            }
        }
    }
    // With neither currency the market is left out, since its amount could not be converted.
    if (!currency) {
        return std::nullopt;
    }
    return CompetitorMarketPrice{.countryCode = row.countryCode, .amount = *item->priceAmount, .currency = *currency};
}

}  // namespace

bool isCompetitorAppId(std::string_view trimmed)
{
    // Only ASCII digits pass; signs, spaces or digits of other scripts make the id unusable.
    return !trimmed.empty() && std::all_of(trimmed.begin(), trimmed.end(), [](char c) { return c >= '0' && c <= '9'; });
}

double competitorProgressFraction(int progress, int total)
{
    // Guards the division: a total of 0 or less fills nothing. Otherwise the ratio is clamped, so
    // 7 of 5 fills 1.0 and -1 of 5 fills 0.0.
    if (total < 1) {
        return 0.0;
    }
    return std::clamp(static_cast<double>(progress) / static_cast<double>(total), 0.0, 1.0);
}

bool hasIapItems(const CompetitorPriceResult& result)
{
    // A present iapPrices list whose rows all have no items offers no strategy.
    return result.iapPrices
        && std::any_of(result.iapPrices->begin(), result.iapPrices->end(),
                       [](const IapCountryPrices& row) { return !row.items.empty(); });
}

CompetitorFactorTable competitorFactorTable(const std::vector<CompetitorMarketPrice>& prices,
                                            const CompetitorMarketPrice& base,
                                            const std::map<std::string, double>& ratesPerUsd)
{
    CompetitorFactorTable table;
    // Looked up once; when missing, every market fails the check below and is counted as skipped.
    const std::optional<double> baseRate = rateOf(ratesPerUsd, base.currency);
    for (const CompetitorMarketPrice& price : prices) {
        const std::optional<double> rate = rateOf(ratesPerUsd, price.currency);
        const std::optional<std::string> territory = iso3ForIso2(upper(trim(price.countryCode)));
        // A base amount of 0 likewise skips every market rather than dividing by zero.
        if (!baseRate || !rate || !territory || base.amount == 0.0) {
            ++table.skipped;
            continue;
        }
        // Both sides in dollars: with base USD 10 (rate 1) and a market of JPY 3000 at 150 per
        // dollar, 3000/150 = 20 against 10 gives factor 2.0. Two markets mapping to one territory
        // leave the later factor, without counting a skip.
        table.factors[*territory] = (price.amount / *rate) / (base.amount / *baseRate);
    }
    return table;
}

std::optional<CountryPrice> competitorBasePrice(const std::vector<CountryPrice>& prices)
{
    for (const CountryPrice& price : prices) {
        // Compared as stored, so a lower-case "us" row is not preferred and the first row is taken
        // instead.
        if (price.countryCode == kUsCountry) {
            return price;
        }
    }
    if (prices.empty()) {
        return std::nullopt;
    }
    return prices.front();
}

std::vector<CompetitorMarketPrice> competitorMarketPrices(const std::vector<CountryPrice>& prices)
{
    std::vector<CompetitorMarketPrice> markets;
    markets.reserve(prices.size());
    for (const CountryPrice& price : prices) {
        markets.push_back({.countryCode = price.countryCode, .amount = price.price, .currency = price.currency});
    }
    return markets;
}

std::string competitorStrategyName(const CompetitorApp& app)
{
    // An absent or blank name falls back to the app id, which is used untrimmed.
    const std::string name = app.name ? trim(*app.name) : std::string();
    return std::string(kStrategyNamePrefix) + (name.empty() ? app.id : name);
}

std::string competitorIapStrategyName(const CompetitorApp& app, std::string_view itemName)
{
    // The item name is trimmed, so it matches the names collectIapPackageNames lists.
    return competitorStrategyName(app) + " \u2013 " + trim(itemName);
}

std::vector<std::string> collectIapPackageNames(const CompetitorPriceResult& result)
{
    // The set both removes repeats and orders the names by byte value, not by locale.
    std::set<std::string> names;
    if (result.iapPrices) {
        for (const IapCountryPrices& row : *result.iapPrices) {
            for (const IAPItem& item : row.items) {
                if (std::string name = trim(item.name); !name.empty()) {
                    names.insert(std::move(name));
                }
            }
        }
    }
    return {names.begin(), names.end()};
}

std::vector<CompetitorMarketPrice> competitorIapMarketPrices(const CompetitorPriceResult& result,
                                                             std::string_view itemName)
{
    std::vector<CompetitorMarketPrice> markets;
    if (!result.iapPrices) {
        return markets;
    }
    const std::string name = trim(itemName);
    for (const IapCountryPrices& row : *result.iapPrices) {
        if (std::optional<CompetitorMarketPrice> price = iapMarketPrice(result, row, name)) {
            markets.push_back(std::move(*price));
        }
    }
    return markets;
}

std::optional<CompetitorMarketPrice> findBaseIapPrice(const CompetitorPriceResult& result, std::string_view itemName)
{
    if (!result.iapPrices) {
        return std::nullopt;
    }
    const std::string name = trim(itemName);
    const auto usable = [](const std::optional<CompetitorMarketPrice>& price) { return price && price->amount != 0.0; };
    for (const IapCountryPrices& row : *result.iapPrices) {
        // The code is upper-cased here, unlike in competitorBasePrice, so a "us" market still
        // comes first.
        if (upper(row.countryCode) == kUsCountry) {
            if (std::optional<CompetitorMarketPrice> price = iapMarketPrice(result, row, name); usable(price)) {
                return price;
            }
        }
    }
    // Fallback: the first usable market in result order. The US rows are visited again, but they
    // were already found unusable.
    for (const IapCountryPrices& row : *result.iapPrices) {
        if (std::optional<CompetitorMarketPrice> price = iapMarketPrice(result, row, name); usable(price)) {
            return price;
        }
    }
    return std::nullopt;
}

std::optional<std::string> competitorStatusLabelKey(std::optional<CompetitorFetchStatus> status)
{
    if (!status) {
        return std::nullopt;
    }
    switch (*status) {
    case CompetitorFetchStatus::complete:
        return "feature_ux.competitor.completed";
    case CompetitorFetchStatus::partial:
        return "feature_ux.competitor.partial_results";
    case CompetitorFetchStatus::failed:
        return "feature_ux.competitor.failed";
    case CompetitorFetchStatus::unsupported:
        return "feature_ux.competitor.not_supported";
    }
    // Reached only for a value outside the four named statuses.
    return std::nullopt;
}

std::string competitorPlatformLabelKey(CompetitorSourcePlatform platform)
{
    // Every platform other than apple is labelled as the Play Store.
    return platform == CompetitorSourcePlatform::apple ? "app_store" : "play_store";
}

bool canRefreshWatchItem(const CompetitorWatchItem& item, bool refreshing)
{
    return item.platform == CompetitorSourcePlatform::apple && !refreshing;
}

std::vector<std::string> competitorCountryNames(const std::vector<std::string>& codes, std::string_view locale)
{
    // Markets of any store, not only those of the App Store's territory list: named from the
    // locale data alone.
    const std::map<std::string, std::string> listNames;
    std::vector<std::string> names;
    names.reserve(codes.size());
    for (const std::string& code : codes) {
        names.push_back(territoryNameOfCode(code, listNames, locale));
    }
    // Sorting happens after naming, so the order follows the shown names rather than the codes.
    return inNameOrder(std::move(names), locale);
}

std::vector<std::string> splitCountryInput(std::string_view text)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char c : text) {
        // Any of these ASCII separators ends a part, and only non-empty parts are pushed, so runs
        // collapse: "US, ;DE" gives US and DE. Parts are neither upper-cased nor checked.
        if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            if (!current.empty()) {
                parts.push_back(std::move(current));
                current.clear();
            }
        } else {
            current.push_back(c);
        }
    }
    // Keeps the last part when the text does not end in a separator.
    if (!current.empty()) {
        parts.push_back(std::move(current));
    }
    return parts;
}

std::vector<std::string> failedCountries(const std::vector<CompetitorSnapshot>& snapshots,
                                         const std::vector<std::string>& tracked)
{
    std::vector<std::string> countries;
    if (snapshots.empty()) {
        return countries;
    }
    // The latest check is the greatest fetchedAt; every snapshot carrying exactly that time
    // belongs to it.
    const auto latest = std::max_element(snapshots.begin(), snapshots.end(),
                                         [](const CompetitorSnapshot& left, const CompetitorSnapshot& right) {
                                             return left.fetchedAt < right.fetchedAt;
                                         });
    for (const CompetitorSnapshot& snapshot : snapshots) {
        // Codes are compared as stored, without trimming or upper-casing, both with the tracked
        // list and with the countries already added.
        if (snapshot.fetchedAt == latest->fetchedAt && snapshot.status != CompetitorFetchStatus::complete
            && std::find(tracked.begin(), tracked.end(), snapshot.countryCode) != tracked.end()
            && std::find(countries.begin(), countries.end(), snapshot.countryCode) == countries.end()) {
            countries.push_back(snapshot.countryCode);
        }
    }
    return countries;
}

CompetitorChangeCardText competitorChangeCardText(const CompetitorSnapshotChange& change)
{
    const CompetitorSnapshot& current = change.current;
    // Trimmed so that a blank currency code counts as none.
    const std::string currency = trim(current.currencyCode.value_or(std::string()));
    // Without a currency the amount stands alone: formatMoney would take a blank code for dollars.
    const auto price = [&currency](double amount) {
        return currency.empty() ? formatNumber(amount, 2) : shownMoney(amount, currency);
    };
    // A missing amount on either side shows as 0, and an unchanged amount (delta 0) shows as
    // rising.
    return {
        .country = current.countryCode,
        // A competitor's name is the store's text: its bidi controls would turn the prices beside it.
        .product = withoutBidiControls(current.productName.value_or(current.productKey)),
        .oldPrice = price(change.previous.priceAmount.value_or(0.0)),
        .newPrice = price(current.priceAmount.value_or(0.0)),
        .percent = formatPercent(change.percentDelta, 1, true),
        .rising = change.amountDelta >= 0.0,
    };
}

}  // namespace ferrolin
