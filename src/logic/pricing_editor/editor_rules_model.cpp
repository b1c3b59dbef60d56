#include "logic/pricing_editor/editor_rules_model.h"

#include <algorithm>
#include <map>
#include <utility>

#include "foundation/bidi_text.h"
#include "foundation/text.h"
#include "logic/pricing_editor/pricing_editor_formatters.h"
#include "logic/pricing_strategies/pricing_strategy_options.h"
#include "logic/pricing_strategies/strategy_coverage_text.h"
#include "logic/strategy_coverage.h"
#include "logic/strategy_selection_key.h"
#include "logic/territory_names.h"
#include "logic/us_pacific_calendar.h"

namespace ferrolin {

namespace {

RulesValue textValue(std::string key)
{
    return {.text = UserText{std::move(key), {}}};
}

}  // namespace

std::optional<bool> nearestRankAfterChoice(std::string_view strategyKey)
{
    if (strategyKey == "nearest") {
        return true;
    }
    if (StrategySelectionKey::isBuiltInIndex(strategyKey)) {
        return false;
    }
    return std::nullopt;
}

std::vector<RulesOption<double>> minimumPriceOptions(const std::vector<ApplePricePoint>& baseLadder)
{
    std::vector<RulesOption<double>> options{{.value = 0.0, .shown = textValue("no_minimum")}};
    for (const ApplePricePoint& point : baseLadder) {
        options.push_back({.value = point.customerPrice, .shown = {.amount = point.customerPrice}});
    }
    return options;
}

RulesValue minimumPriceValue(double minimumPrice)
{
    if (minimumPrice > 0.0) {
        return {.amount = minimumPrice};
    }
    return textValue("no_minimum");
}

RulesValue endingValue(std::optional<double> ending)
{
    if (!ending) {
        return textValue("none");
    }
    // An ending reads ".99" in either direction, as the select lists it.
    return {.plain = isolatedAmount(endingLabel(*ending))};
}

std::vector<RulesOption<std::optional<double>>> endingOptions()
{
    std::vector<RulesOption<std::optional<double>>> options;
    for (const std::optional<double>& ending : kPriceEndings) {
        options.push_back({.value = ending, .shown = endingValue(ending)});
    }
    return options;
}

RulesChips rulesChips(std::string strategyLabel, double minimumPrice, std::optional<double> preferredEnding)
{
    return {.strategyLabel = std::move(strategyLabel),
            .minimum = minimumPriceValue(minimumPrice),
            .ending = endingValue(preferredEnding)};
}

namespace {

DateTime localDay(const DateTime& instant)
{
    const DateTime local = instant.toLocal();
    return DateTime::local(local.year(), local.month(), local.day());
}

// Local midnight of the date's own calendar fields, whatever zone the value is in.
DateTime localDayOfFields(const DateTime& date)
{
    return DateTime::local(date.year(), date.month(), date.day());
}

}  // namespace

StartDateBounds startDateBounds(const DateTime& now, const DateTime& currentStartDate)
{
    // App Store Connect counts days in US Pacific time: the first day it accepts is the day after
    // today there, whatever day it is here.
    const DateTime first = localDayOfFields(minimumFutureStartDateForBase(now));
    const DateTime last = DateTime::local(first.year() + 2, 1, 1);
    const DateTime current = localDay(currentStartDate);
    return {.first = first, .last = last, .initial = std::clamp(current, first, last)};
}

DateTime storedStartDate(int year, int month, int day, const DateTime& now)
{
    const StartDateBounds bounds = startDateBounds(now, now);
    const DateTime picked = std::clamp(DateTime::local(year, month, day), bounds.first, bounds.last);
    const DateTime utcNow = now.toUtc();
    const DateTime nextUtcDay = DateTime::utc(utcNow.year(), utcNow.month(), utcNow.day()).addDays(1);
    const DateTime nextLocalDay
        = localDayOfFields(DateTime::utc(picked.year(), picked.month(), picked.day()).addDays(1));
    // East of UTC a local midnight is still yesterday in UTC: the instant moves on to the next UTC
    // day when that lies within the picked day, so that its local calendar day stays the one picked.
    return picked.isBefore(nextUtcDay) && nextUtcDay.isBefore(nextLocalDay) ? nextUtcDay.toLocal() : picked;
}

DateTime defaultStartDate(const DateTime& now)
{
    const DateTime first = startDateBounds(now, now).first;
    return storedStartDate(first.year(), first.month(), first.day(), now);
}

BasePriceControl basePriceControl(bool baseTerritoryLoading, const std::vector<ApplePricePoint>& baseLadder)
{
    if (baseTerritoryLoading) {
        return BasePriceControl::spinner;
    }
    return baseLadder.empty() ? BasePriceControl::nothing : BasePriceControl::select;
}

std::string baseTerritoryTitle(const std::optional<AppleTerritory>& territory, std::string_view baseIso3,
                               std::string_view locale)
{
    // The ladder's name is the store's English one: it names the territory only in English.
    std::map<std::string, std::string> englishName;
    if (territory && !territory->countryName.empty()) {
        englishName.emplace(toUpperAscii(baseIso3), territory->countryName);
    }
    return territoryDisplayName(baseIso3, englishName, locale).value_or(std::string(baseIso3));
}

RulesValue basePriceValue(const std::vector<ApplePricePoint>& baseLadder,
                          const std::optional<std::string>& effectivePointId)
{
    if (effectivePointId) {
        for (const ApplePricePoint& point : baseLadder) {
            if (point.id == *effectivePointId) {
                return {.amount = point.customerPrice};
            }
        }
    }
    return textValue("common.select");
}

std::vector<BasePriceOption> basePriceOptions(const std::vector<ApplePricePoint>& baseLadder)
{
    std::vector<BasePriceOption> options;
    options.reserve(baseLadder.size());
    for (const ApplePricePoint& point : baseLadder) {
        options.push_back(
            {.id = point.id, .price = point.customerPrice, .plainPrice = formatPlainPrice(point.customerPrice)});
    }
    return options;
}

}  // namespace ferrolin
