/*
 * Computes the price change between two competitor observations and gives a readable dump of such
 * a change. The function compares whichever two snapshots it is passed and checks neither product,
 * market nor currency.
 */
#include "models/competitor_snapshot_change.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string describe(const CompetitorSnapshotChange& value)
{
    return TextForm("CompetitorSnapshotChange")
        .field("current", value.current)
        .field("previous", value.previous)
        .field("amountDelta", value.amountDelta)
        .field("percentDelta", value.percentDelta)
        .str();
}

std::optional<CompetitorSnapshotChange> competitorSnapshotChange(const CompetitorSnapshot& current,
                                                                 const CompetitorSnapshot& previous)
{
    if (!current.priceAmount || !previous.priceAmount) {
        return std::nullopt;
    }
    const double amountDelta = *current.priceAmount - *previous.priceAmount;
    // A zero previous price would divide by zero, so the percentage is 0 then; from 3.99 to 4.99
    // the delta is 1.00 and the percentage about 25.06.
    const double percentDelta = *previous.priceAmount == 0.0 ? 0.0 : amountDelta / *previous.priceAmount * 100.0;
    return CompetitorSnapshotChange{
        .current = current, .previous = previous, .amountDelta = amountDelta, .percentDelta = percentDelta};
}

}  // namespace ferrolin
