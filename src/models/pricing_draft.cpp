/*
 * Gives a PricingDraft a text form by passing each of its fields, in declaration order, to
 * TextForm.
 */
#include "models/pricing_draft.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string describe(const PricingDraft& value)
{
    return TextForm("PricingDraft")
        .field("id", value.id)
        .field("entityKey", value.entityKey)
        .field("platform", value.platform)
        .field("connectionId", value.connectionId)
        .field("entityId", value.entityId)
        .field("entityType", value.entityType)
        .field("snapshot", value.snapshot)
        .field("schemaVersion", value.schemaVersion)
        .field("createdAt", value.createdAt)
        .field("updatedAt", value.updatedAt)
        .str();
}

}  // namespace ferrolin
