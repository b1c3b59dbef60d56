#include "logic/store_price_range.h"

#include <cmath>

#include "foundation/text.h"

namespace ferrolin {

double highestPrice(StorePlatform platform, std::string_view currencyCode)
{
    if (toUpperAscii(std::string(currencyCode)) != "USD") {
        return kHighestAmountOfAnyCurrency;
    }
    return platform == StorePlatform::apple ? kAppStoreHighestUsPrice : kGooglePlayHighestUsPrice;
}

bool isWithinPriceRange(double amount, StorePlatform platform, std::string_view currencyCode)
{
    return std::isfinite(amount) && amount > 0.0 && amount <= highestPrice(platform, currencyCode);
}

}  // namespace ferrolin
