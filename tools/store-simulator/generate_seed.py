#!/usr/bin/env python3
"""Writes seed.json, the store simulator's catalogue, from the shipped territory list.

Run from the repository root: tools/store-simulator/generate_seed.py > tools/store-simulator/seed.json
Every App Store territory has the price points of the shipped US subscription ladder, one per tier:
in a US dollar territory the tier's own price, elsewhere the tier's price at the exchange rates
below, rounded the way the stores round them (x.99 for small units, whole hundreds or thousands
for large ones). The simulator derives each territory's points the same way (storePrice in
main.cpp), and its --check refuses a seeded price that is not one of its territory's points.

An in-app purchase's prices outside its base territory (the United States) are the automatic
prices App Store Connect derives from the base price: its equalization, the base price at the
territory's rate with the same rounding, not the point of the same tier on the territory's ladder
(which climbs past the rounding wherever tiers round alike). The simulator derives them the same
way after a write (equalizedTier in main.cpp), so a base price written back reads as seeded, and
its --check refuses any other.

Google Play sells in the same places: every App Store territory is a Google region (its alpha-2
code, its currency), and every base plan and one-time product has a price in each of them, the
price the Play Console fills in from Google's converted prices when a product is made. The
simulator's convertRegionPrices converts the same way (FakeGooglePlay::convertedPrice), with whole
units in the currencies Google prices without decimals.
"""
import base64
import functools
import json
import math
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# US dollars to each currency of the territory list, mid-December rates.
USD_RATES = {
    "USD": 1.0, "AED": 3.6725, "AUD": 1.51, "BGN": 1.67, "BRL": 5.41, "CAD": 1.38, "CHF": 0.80,
    "CLP": 925.0, "CNY": 7.05, "COP": 3790.0, "CZK": 20.7, "DKK": 6.37, "EGP": 47.5, "EUR": 0.853,
    "GBP": 0.748, "HKD": 7.78, "HUF": 327.0, "IDR": 16650.0, "ILS": 3.22, "INR": 90.4, "JPY": 155.0,
    "KRW": 1470.0, "KZT": 515.0, "MXN": 18.0, "MYR": 4.09, "NGN": 1450.0, "NOK": 10.1, "NZD": 1.73,
    "PEN": 3.37, "PHP": 58.9, "PKR": 281.0, "PLN": 3.6, "QAR": 3.64, "RON": 4.34, "RUB": 79.0,
    "SAR": 3.75, "SEK": 9.3, "SGD": 1.29, "THB": 31.6, "TRY": 42.6, "TWD": 31.4, "TZS": 2450.0,
    "VND": 26300.0, "ZAR": 16.9,
}


def iso3_to_iso2():
    """Alpha-3 to alpha-2 codes from the application's own table (Kosovo: XKS to XK)."""
    text = (ROOT / "src/models/iso_mappings.cpp").read_text()
    pairs = re.findall(r'\{"([A-Z]{2})", "([A-Z]{3})"\}', text)
    if len(pairs) < 200:
        sys.exit("generate_seed.py: the alpha-2/alpha-3 table was not found in src/models/iso_mappings.cpp")
    return {iso3: iso2 for iso2, iso3 in pairs}


WHOLE_UNIT_SOURCE = "src/foundation/locale_format.cpp"


@functools.cache
def whole_unit_currencies():
    """The currencies the stores price in whole units only, from the application's own list."""
    text = (ROOT / WHOLE_UNIT_SOURCE).read_text()
    listed = re.search(r"kWholeUnitCurrencies\{([^}]*)\}", text)
    if not listed:
        sys.exit("generate_seed.py: kWholeUnitCurrencies was not found in " + WHOLE_UNIT_SOURCE)
    return set(re.findall(r'"([A-Z]{3})"', listed.group(1)))


def google_regions(territories):
    """Every App Store territory as a Google Play region: alpha-2 code and currency."""
    alpha2 = iso3_to_iso2()
    return [(alpha2[t["code"]], t.get("currency") or "USD") for t in territories]


def store_price(usd, currency):
    """The price as the stores round it: x.99 below 200 units, the whole unit above in the
    currencies priced in whole units only (storePrice in main.cpp). Google's converted prices
    round the same way."""
    if currency == "USD":
        return usd
    value = usd * USD_RATES[currency]
    if value < 1:
        price = round(math.ceil(value * 10) / 10 - 0.01, 2)
    elif value < 200:
        price = round(math.ceil(value) - 0.01, 2)
    else:
        step = 100 if value < 20000 else 1000
        price = float(math.ceil(value / step) * step)
    return float(math.ceil(price)) if currency in whole_unit_currencies() else price


def money(currency, value):
    cents = int(round(value * 100))
    units, nanos = cents // 100, (cents % 100) * 10_000_000
    out = {"currencyCode": currency}
    if units:
        out["units"] = str(units)
    if nanos:
        out["nanos"] = nanos
    return out


def apple_prices(territories, usd):
    return {t["code"]: store_price(usd, t.get("currency", "USD")) for t in territories}


# The day the seeded price changes take effect.
SCHEDULED_START = "2027-02-01"


def priced(item, territories, usd, scheduled_usd):
    """The product with its current price in every territory and, when given, a change on SCHEDULED_START."""
    item["prices"] = apple_prices(territories, usd)
    if scheduled_usd is not None:
        item["scheduledPrices"] = {"startDate": SCHEDULED_START, "prices": apple_prices(territories, scheduled_usd)}
    return item


def subscription(sid, product_id, name, period, usd, territories, scheduled_usd=None, offer=None):
    item = priced({"id": sid, "productId": product_id, "name": name, "period": period},
                  territories, usd, scheduled_usd)
    if offer is not None:
        item["introductoryOffers"] = offer
    return item


# The live introductory offer of the upfront plan in a few territories: pay as you go, a reduced
# price for the first three months, in effect since before the simulator's today.
OFFER_TERRITORIES = ["USA", "CAN", "GBR", "FRA", "DEU", "JPN", "AUS", "BRA"]


def introductory_offer(territories, usd):
    currencies = {t["code"]: t.get("currency", "USD") for t in territories}
    return {"offerMode": "PAY_AS_YOU_GO", "duration": "ONE_MONTH", "numberOfPeriods": 3,
            "targetSubscriptionPlanType": "UPFRONT",
            "prices": {code: store_price(usd, currencies[code]) for code in OFFER_TERRITORIES}}


def in_app_purchase(iid, product_id, name, kind, usd, territories, scheduled_usd=None):
    """The purchase with its base price in the United States and the automatic prices elsewhere,
    each the base price's equalization: apple_prices prices it at every territory's rate."""
    return priced({"id": iid, "productId": product_id, "name": name, "type": kind}, territories, usd, scheduled_usd)


def google_base_plan(plan_id, period, usd, regions):
    return {"basePlanId": plan_id, "state": "ACTIVE",
            "autoRenewingBasePlanType": {"billingPeriodDuration": period, "legacyCompatible": True},
            "regionalConfigs": [{"regionCode": code, "newSubscriberAvailability": True,
                                 "price": money(currency, store_price(usd, currency))}
                                for code, currency in regions]}


def ladder_tiers():
    """The tiers of the shipped US subscription ladder and their US dollar prices."""
    ladder = json.loads((ROOT / "assets/data/apple_subscription_price_points.json").read_text())
    points = next(t for t in ladder["territories"] if t["countryCode"] == "USA")["points"]
    tiers = {}
    for point in points:
        encoded = point["id"] + "=" * (-len(point["id"]) % 4)
        tiers[json.loads(base64.b64decode(encoded))["p"]] = point["customerPrice"]
    return tiers


def main():
    territories = json.loads((ROOT / "assets/data/apple_territories.json").read_text())["territories"]
    regions = google_regions(territories)
    seed = {
        "apple": {
            "pricePointTiers": ladder_tiers(),
            "territories": [{"code": t["code"], "currency": t.get("currency")} for t in territories],
            "apps": [
                {"id": "1500000001", "name": "Trailnote", "bundleId": "com.example.trailnote", "sku": "TRAILNOTE",
                 "inAppPurchases": [
                     in_app_purchase("6400000001", "com.example.trailnote.maps", "Offline Maps", "NON_CONSUMABLE",
                                     2.99, territories),
                     in_app_purchase("6400000002", "com.example.trailnote.season", "Season Pass",
                                     "NON_RENEWING_SUBSCRIPTION", 14.99, territories, scheduled_usd=12.99)],
                 "subscriptionGroups": [
                     {"id": "21000001", "referenceName": "Trailnote Pro",
                      "subscriptions": [
                          subscription("6500000001", "com.example.trailnote.pro.monthly", "Pro Monthly", "ONE_MONTH",
                                       4.99, territories, scheduled_usd=5.99,
                                       offer=introductory_offer(territories, 1.99)),
                          subscription("6500000002", "com.example.trailnote.pro.yearly", "Pro Yearly", "ONE_YEAR",
                                       39.99, territories)]}]},
                {"id": "1500000002", "name": "Kettlebell Coach", "bundleId": "com.example.kettlebell", "sku": "KBCOACH",
                 "inAppPurchases": [
                     in_app_purchase("6400000003", "com.example.kettlebell.tokens", "100 Coach Tokens", "CONSUMABLE",
                                     0.99, territories, scheduled_usd=1.29)],
                 "subscriptionGroups": [
                     {"id": "21000002", "referenceName": "Coach Plus",
                      "subscriptions": [
                          subscription("6500000003", "com.example.kettlebell.plus", "Coach Plus", "ONE_MONTH",
                                       9.99, territories)]}]},
            ],
        },
        "google": {
            "regions": [{"regionCode": code, "currencyCode": currency} for code, currency in regions],
            "packages": [
                {"packageName": "com.example.trailnote", "displayName": "Trailnote",
                 "subscriptions": [
                     {"packageName": "com.example.trailnote", "productId": "pro",
                      "listings": [{"languageCode": "en-US", "title": "Trailnote Pro"}],
                      "basePlans": [google_base_plan("monthly", "P1M", 4.99, regions),
                                    google_base_plan("yearly", "P1Y", 39.99, regions)]}],
                 "oneTimeProducts": [
                     {"packageName": "com.example.trailnote", "productId": "offline_maps",
                      "listings": [{"languageCode": "en-US", "title": "Offline Maps"}],
                      "purchaseOptions": [
                          {"purchaseOptionId": "buy", "state": "ACTIVE", "buyOption": {"legacyCompatible": True},
                           "regionalPricingAndAvailabilityConfigs": [
                               {"regionCode": code, "availability": "AVAILABLE",
                                "price": money(currency, store_price(2.99, currency))}
                               for code, currency in regions]}]}]}],
        },
        "rates": {"USD": USD_RATES},
    }
    json.dump(seed, sys.stdout, indent=1, sort_keys=True)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
