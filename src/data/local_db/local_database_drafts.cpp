// Pricing drafts: unfinished editor work, one row per entity key.

#include <SQLiteCpp/SQLiteCpp.h>

#include "data/local_db/local_database.h"
#include "data/local_db/readable_rows.h"
#include "data/local_db/sql_values.h"
#include "foundation/json.h"
#include "models/pricing_edit_snapshot_json.h"

namespace ferrolin {
namespace {

// Label under which skipped draft rows are recorded in the read-issue list.
const std::string kDraftsTable = "pricing_drafts";

// draftFromRow reads these columns by position 0 to 9, and upsertPricingDraft binds its ten values
// in this order, so a change here must be made in both places.
const std::string kDraftColumns = "id, entity_key, platform, connection_id, entity_id, entity_type, snapshot_json, "
                                  "schema_version, created_at, updated_at";

// entity_key is unique as well as id: replacing on either conflict keeps one draft per product
// whatever id an older draft was saved under. Drafts have no dependent rows.
const std::string kSaveDraft
    = "INSERT OR REPLACE INTO pricing_drafts (" + kDraftColumns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Most recently edited first; queryReadableRows keeps this order and drops only the unreadable
// rows.
const std::string kSelectDrafts = "SELECT " + kDraftColumns + " FROM pricing_drafts ORDER BY updated_at DESC";

// entity_key is unique, so at most one row comes back and LIMIT 1 only stops the scan early.
const std::string kSelectDraftByKey = "SELECT " + kDraftColumns + " FROM pricing_drafts WHERE entity_key = ? LIMIT 1";

// A supported row gives a draft, and a row of another schema version gives none after recording
// "unsupported_schema". Any reader that throws, for a wrong storage class, a bad date or JSON that
// is not an object, is caught by decodeOrSkip and recorded as "invalid_record".
std::optional<PricingDraft> draftFromRow(const SQLite::Statement& row, const ReadIssueSink& sink)
{
    // The schema column is read by name; a NULL or text value throws here rather than reading as
    // unsupported.
    if (!hasSupportedSchema(row, "schema_version", sink)) {
        return std::nullopt;
    }
    // schemaVersion is set to 1 because the check above passed only for 1. Both times are turned
    // to UTC because requireTime returns a zoneless text as local time.
    return PricingDraft{
        .id = requireText(row.getColumn(0)),
        .entityKey = requireText(row.getColumn(1)),
        .platform = storePlatformFromName(requireText(row.getColumn(2))),
        .connectionId = optionalText(row.getColumn(3)),
        .entityId = requireText(row.getColumn(4)),
        .entityType = entityTypeFromName(requireText(row.getColumn(5))),
        .snapshot = pricingEditSnapshotFromJson(requireJsonObject(row.getColumn(6))),
        .schemaVersion = 1,
        .createdAt = requireTime(row.getColumn(8)).toUtc(),
        .updatedAt = requireTime(row.getColumn(9)).toUtc(),
    };
}

}  // namespace

void LocalDatabase::upsertPricingDraft(const PricingDraft& draft)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::pricingDrafts});
    // The values are bound in kDraftColumns order: enums as their names, the snapshot as compact
    // JSON and times as UTC ISO text. A NULL connection_id reads back as absent through
    // optionalText.
    execute(db(), kSaveDraft, draft.id, draft.entityKey, name(draft.platform), draft.connectionId, draft.entityId,
            name(draft.entityType), compactText(pricingEditSnapshotToJson(draft.snapshot)), draft.schemaVersion,
            toUtcIsoString(draft.createdAt), toUtcIsoString(draft.updatedAt));
}

std::vector<PricingDraft> LocalDatabase::loadPricingDrafts()
{
    // Errors of the query itself propagate, while undecodable rows are skipped and recorded in
    // readIssues_.
    return queryReadableRows(db(), kSelectDrafts, {kDraftsTable, readIssues_}, draftFromRow);
}

std::optional<PricingDraft> LocalDatabase::loadPricingDraft(const std::string& entityKey)
{
    std::vector<PricingDraft> drafts
        = queryReadableRows(db(), kSelectDraftByKey, {kDraftsTable, readIssues_}, draftFromRow, entityKey);
    // None both when no row matches and when the only match was unreadable, so a corrupt draft
    // looks the same as no draft to the caller.
    return drafts.empty() ? std::nullopt : std::optional<PricingDraft>(std::move(drafts.front()));
}

void LocalDatabase::deletePricingDraft(const std::string& id)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::pricingDrafts});
    // Deletes by id, not by entity key; an unknown id changes no row and raises nothing.
    execute(db(), "DELETE FROM pricing_drafts WHERE id = ?", id);
}

int LocalDatabase::deleteExpiredPricingDrafts(const DateTime& cutoff)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::pricingDrafts});
    // updated_at is always written as UTC text of one form, so the text order is the time order.
    return execute(db(), "DELETE FROM pricing_drafts WHERE updated_at < ?", toUtcIsoString(cutoff));
}

}  // namespace ferrolin
