/*
 * Converts PendingChangeSetStatus to and from its stored name through the shared enum table, and
 * renders a PendingChangeSet as labelled text.
 */
#include "models/pending_change_set.h"

#include "foundation/text_form.h"

namespace ferrolin {

std::string_view name(PendingChangeSetStatus value)
{
    return enumName(kPendingChangeSetStatusNames, value);
}

PendingChangeSetStatus pendingChangeSetStatusFromName(std::string_view text)
{
    // The enum's name is passed along so that a failed lookup can say which type it was parsing;
    // what an unknown name leads to is decided by enumFromName.
    return enumFromName(kPendingChangeSetStatusNames, text, "PendingChangeSetStatus");
}

std::string describe(PendingChangeSetStatus value)
{
    return enumText(kPendingChangeSetStatusNames, value, "PendingChangeSetStatus");
}

std::string describe(const PendingChangeSet& value)
{
    // Fields are listed in declaration order; a member added to the struct must be added here as
    // well, or describe leaves it out.
    return TextForm("PendingChangeSet")
        .field("id", value.id)
        .field("ruleId", value.ruleId)
        .field("runId", value.runId)
        .field("changeSet", value.changeSet)
        .field("status", value.status)
        .field("schemaVersion", value.schemaVersion)
        .field("createdAt", value.createdAt)
        .field("expiresAt", value.expiresAt)
        .field("reviewedAt", value.reviewedAt)
        .field("appliedAt", value.appliedAt)
        .field("rejectionNote", value.rejectionNote)
        .str();
}

}  // namespace ferrolin
