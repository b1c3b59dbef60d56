/*
 * Builds the text forms of competitor price observations: the name helpers of the product type, a
 * readable dump of a snapshot, and the product keys and observation ids. All three id builders go
 * through one private joiner that appends the fetch time in microseconds. Observations of one
 * check therefore share that suffix and differ only by watch item, market and product part.
 */
#include "models/competitor_snapshot.h"

#include "foundation/base64.h"
#include "foundation/text_form.h"

namespace ferrolin {
namespace {

// Joins watch id, market and productPart with "::" but puts nothing between productPart and the
// time, so a non-empty productPart must end in "::" itself; with watch "w", market "US", an empty
// part and 42 µs it yields "w::US::42".
std::string snapshotId(std::string_view watchItemId, std::string_view countryCode, std::string_view productPart,
                       const DateTime& fetchedAt)
{
    return std::string(watchItemId) + "::" + std::string(countryCode) + "::" + std::string(productPart)
        + std::to_string(fetchedAt.microsecondsSinceEpoch());
}

}  // namespace

std::string_view name(CompetitorProductType value)
{
    return enumName(kCompetitorProductTypeNames, value);
}

CompetitorProductType competitorProductTypeFromName(std::string_view text)
{
    return enumFromName(kCompetitorProductTypeNames, text, "CompetitorProductType");
}

std::string describe(CompetitorProductType value)
{
    return enumText(kCompetitorProductTypeNames, value, "CompetitorProductType");
}

std::string describe(const CompetitorSnapshot& value)
{
    return TextForm("CompetitorSnapshot")
        .field("id", value.id)
        .field("watchItemId", value.watchItemId)
        .field("countryCode", value.countryCode)
        .field("productKey", value.productKey)
        .field("productName", value.productName)
        .field("productType", value.productType)
        .field("priceAmount", value.priceAmount)
        .field("currencyCode", value.currencyCode)
        .field("formattedPrice", value.formattedPrice)
        .field("fetchedAt", value.fetchedAt)
        .field("status", value.status)
        .field("source", value.source)
        .str();
}

std::string competitorIapProductKey(std::string_view purchaseName)
{
    return "iap::" + std::string(purchaseName);
}

std::string competitorAppSnapshotId(std::string_view watchItemId, std::string_view countryCode,
                                    const DateTime& fetchedAt)
{
    return snapshotId(watchItemId, countryCode, "", fetchedAt);
}

std::string competitorIapSnapshotId(std::string_view watchItemId, std::string_view countryCode,
                                    std::string_view purchaseName, const DateTime& fetchedAt)
{
    // The name is base64 encoded so that a "::" inside it cannot shift the separators, and the
    // trailing "::" keeps it apart from the time digits.
    return snapshotId(watchItemId, countryCode,
                      "iap::" + base64Encode(purchaseName, Base64Alphabet::urlSafe, true) + "::", fetchedAt);
}

std::string competitorEmptyIapSnapshotId(std::string_view watchItemId, std::string_view countryCode,
                                         const DateTime& fetchedAt)
{
    return snapshotId(watchItemId, countryCode, "iap::", fetchedAt);
}

}  // namespace ferrolin
