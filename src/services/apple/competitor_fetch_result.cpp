/*
 * Gives the text names of both competitor fetch status enums by looking each value up in its
 * EnumTable.
 */
#include "services/apple/competitor_fetch_result.h"

namespace ferrolin {

std::string_view name(CompetitorCountryFetchStatus value)
{
    return enumName(kCompetitorCountryFetchStatusNames, value);
}

std::string_view name(CompetitorOverallFetchStatus value)
{
    return enumName(kCompetitorOverallFetchStatusNames, value);
}

}  // namespace ferrolin
