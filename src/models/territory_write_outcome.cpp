#include "models/territory_write_outcome.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string_view name(TerritoryWriteStatus value)
{
    return enumName(kTerritoryWriteStatusNames, value);
}

TerritoryWriteStatus territoryWriteStatusFromName(std::string_view text)
{
    return enumFromName(kTerritoryWriteStatusNames, text, "TerritoryWriteStatus");
}

std::string describe(TerritoryWriteStatus value)
{
    return enumText(kTerritoryWriteStatusNames, value, "TerritoryWriteStatus");
}

std::string describe(const TerritoryWriteOutcome& value)
{
    return TextForm("TerritoryWriteOutcome")
        .field("iso3Code", value.iso3Code)
        .field("status", value.status)
        .field("reason", value.reason)
        .field("confirmed", value.confirmed)
        .field("warning", value.warning)
        .str();
}

}  // namespace ferrolin
