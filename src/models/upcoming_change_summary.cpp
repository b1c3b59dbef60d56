/*
 * Renders an upcoming change summary as labelled text through TextForm, naming all seven fields in
 * declaration order, the optional ones included.
 */
#include "models/upcoming_change_summary.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string describe(const UpcomingChangeSummary& value)
{
    return TextForm("UpcomingChangeSummary")
        .field("entityKey", value.entityKey)
        .field("platform", value.platform)
        .field("connectionId", value.connectionId)
        .field("entityId", value.entityId)
        .field("changeCount", value.changeCount)
        .field("nearestEffectiveAt", value.nearestEffectiveAt)
        .field("fetchedAt", value.fetchedAt)
        .str();
}

}  // namespace ferrolin
