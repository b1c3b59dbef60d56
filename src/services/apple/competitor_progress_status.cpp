/*
 * Maps each competitor progress code to its name through the shared table.
 */
#include "services/apple/competitor_progress_status.h"

namespace ferrolin {

std::string_view name(CompetitorProgressCode value)
{
    return enumName(kCompetitorProgressCodeNames, value);
}

}  // namespace ferrolin
