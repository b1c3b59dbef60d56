/*
 * Renders a territory write outcome as labelled text; its cause, start date, plan prices and
 * reason code are left out.
 */
#include "models/territory_write_outcome.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string describe(const TerritoryWriteOutcome& value)
{
    return TextForm("TerritoryWriteOutcome")
        .field("iso3Code", value.iso3Code)
        .field("state", value.state)
        .field("reason", value.reason)
        .field("note", value.note)
        .field("planType", value.planType)
        .str();
}

}  // namespace ferrolin
