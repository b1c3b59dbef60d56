// Automation rules, their runs and the change sets waiting for approval.

#include <algorithm>
#include <limits>

#include <SQLiteCpp/SQLiteCpp.h>

#include "data/local_db/local_database.h"
#include "data/local_db/readable_rows.h"
#include "data/local_db/sql_values.h"
#include "data/local_db/stored_risk_policy.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/text.h"
#include "models/automation_rule_validator.h"
#include "models/automation_run.h"
#include "models/normalized_codes.h"
#include "models/pricing_change_set_json.h"

namespace ferrolin {
namespace {

// Table names paired with readIssues_ when rows are read, so each skipped or faulty row is
// recorded against the table it came from.
const std::string kRulesTable = "automation_rules";
const std::string kRunsTable = "automation_runs";
const std::string kPendingTable = "pending_change_sets";

// Joins column names with ", " into one list: {"id", "name", "enabled"} gives "id, name, enabled",
// and an empty vector gives an empty string.
std::string columnList(const std::vector<std::string_view>& columns)
{
    std::string list;
    for (const std::string_view column : columns) {
        list += (list.empty() ? "" : ", ") + std::string(column);
    }
    return list;
}

// Copies each top-level member of a JSON object into a key-sorted map; a repeated key keeps the
// last value because insert_or_assign overwrites.
std::map<std::string, Json> jsonMap(const Json& object)
{
    std::map<std::string, Json> map;
    for (const auto& [key, value] : object.items()) {
        map.insert_or_assign(key, value);
    }
    return map;
}

// ---- automation_rules ----------------------------------------------------------------------

// In the order the writer binds them and the reader reads them.
const std::vector<std::string_view> kRuleColumns{"id",
                                                 "name",
                                                 "enabled",
                                                 "scope_type",
                                                 "connection_id",
                                                 "app_id",
                                                 "entity_id",
                                                 "trigger_type",
                                                 "cadence",
                                                 "local_time_minutes",
                                                 "timezone_id",
                                                 "drift_threshold_percent",
                                                 "strategy_snapshot_json",
                                                 "risk_policy_json",
                                                 "allowed_territories_json",
                                                 "excluded_territories_json",
                                                 "max_absolute_delta_percent",
                                                 "max_changed_territories",
                                                 "minimum_price",
                                                 "require_approval",
                                                 "schema_version",
                                                 "created_at",
                                                 "updated_at",
                                                 "last_evaluated_at",
                                                 "next_evaluation_at"};

// Runs and pending sets refer to the rule with cascading keys: update it in place.
const std::string kUpsertRule = upsertSql("automation_rules", kRuleColumns, "id");

// next_evaluation_at is always written as UTC text of one form, so comparing and sorting the
// text follows the time to the millisecond.
const std::string kSelectDueRules = "SELECT " + columnList(kRuleColumns)
    + " FROM automation_rules WHERE enabled = 1 AND next_evaluation_at IS NOT NULL "
      "AND next_evaluation_at <= ? ORDER BY next_evaluation_at ASC, created_at ASC";

// A stored cadence that names no value reads as none (the validator then decides).
std::optional<AutomationCadence> cadenceColumn(const SQLite::Column& column)
{
    // A NULL column gives none without looking up the name table; text that matches no cadence
    // name also gives none rather than throwing.
    const std::optional<std::string> text = optionalText(column);
    return text ? enumFromNameOrNone(kAutomationCadenceNames, *text) : std::nullopt;
}

// Reads columns by position, so every index here must follow kRuleColumns: 0 is id, 12 the
// strategy snapshot, 13 the risk policy, 24 next_evaluation_at. Column 20 (schema_version) is not
// read and the version is fixed at 1, because the caller has already checked the stored version
// with hasSupportedSchema. Required columns go through the require helpers, which reject a missing
// or mistyped value; nullable columns go through the optional helpers and parseDbDate.
AutomationRule ruleFromRow(const SQLite::Statement& row)
{
    return AutomationRule{
        .id = requireText(row.getColumn(0)),
        .name = requireText(row.getColumn(1)),
        .enabled = requireInteger(row.getColumn(2)) == 1,
        .scope = automationScopeFromName(requireText(row.getColumn(3))),
        .connectionId = optionalText(row.getColumn(4)),
        .appId = optionalText(row.getColumn(5)),
        .entityId = optionalText(row.getColumn(6)),
        .triggerType = automationTriggerTypeFromName(requireText(row.getColumn(7))),
        .cadence = cadenceColumn(row.getColumn(8)),
        .localTimeMinutes = optionalInt32(row.getColumn(9)),
        .timezoneId = requireText(row.getColumn(10)),
        .driftThresholdPercent = optionalReal(row.getColumn(11)),
        .strategySnapshot = jsonMap(requireJsonObject(row.getColumn(12))),
        .riskPolicy = riskPolicyFromJson(parseJson(requireText(row.getColumn(13)))),
        .allowedTerritories = requireTextList(row.getColumn(14)),
        .excludedTerritories = requireTextList(row.getColumn(15)),
        .maxAbsoluteDeltaPercent = optionalReal(row.getColumn(16)),
        .maxChangedTerritories = optionalInt32(row.getColumn(17)),
        .minimumPrice = optionalReal(row.getColumn(18)),
        .requireApproval = requireInteger(row.getColumn(19)) == 1,
        .schemaVersion = 1,
        .createdAt = requireTime(row.getColumn(21)).toUtc(),
        .updatedAt = requireTime(row.getColumn(22)).toUtc(),
        .lastEvaluatedAt = parseDbDate(row.getColumn(23)),
        .nextEvaluationAt = parseDbDate(row.getColumn(24)),
    };
}

// ---- automation_runs -----------------------------------------------------------------------

const std::vector<std::string_view> kRunColumns{
    "id",     "rule_id",       "idempotency_key", "scheduled_for", "started_at",    "completed_at",
    "status", "change_set_id", "safe_error_code", "summary_json",  "schema_version"};

// A pending change set refers to its run with a cascading key: update the run in place.
const std::string kUpsertRun = upsertSql("automation_runs", kRunColumns, "id");

// All runs of one rule, newest scheduled first; the text order follows time because scheduled_for
// is written by toUtcIsoString.
const std::string kSelectRuns
    = "SELECT " + columnList(kRunColumns) + " FROM automation_runs WHERE rule_id = ? ORDER BY scheduled_for DESC";

// Wraps the summary as {"schemaVersion": n, "data": {...}}, the shape summaryColumn checks when
// the row is read back.
std::string summaryText(const AutomationRun& run)
{
    Json summary = Json::object();
    summary["schemaVersion"] = run.schemaVersion;
    summary["data"] = run.summary;
    return compactText(summary);
}

// The summary must carry the row's schema version and an object under "data".
std::map<std::string, Json> summaryColumn(const SQLite::Column& column, std::int64_t schemaVersion)
{
    const Json summary = requireJsonObject(column);
    const Json* version = presentValue(summary, "schemaVersion");
    const Json* data = presentValue(summary, "data");
    // The version is compared as a double, so a stored 1 or 1.0 both match version 1, while a
    // string "1" fails is_number and the summary is rejected.
    if (version == nullptr || !version->is_number() || version->get<double>() != static_cast<double>(schemaVersion)
        || data == nullptr || !data->is_object()) {
        throw FormatError("unsupported_automation_summary_schema");
    }
    return jsonMap(*data);
}

// A row whose schema_version is not supported is reported to the sink and left out; any other bad
// value throws from the require helpers or summaryColumn instead of being skipped.
std::optional<AutomationRun> runFromRow(const SQLite::Statement& row, const ReadIssueSink& sink)
{
    if (!hasSupportedSchema(row, "schema_version", sink)) {
        return std::nullopt;
    }
    return AutomationRun{
        .id = requireText(row.getColumn(0)),
        .ruleId = requireText(row.getColumn(1)),
        .idempotencyKey = requireText(row.getColumn(2)),
        .scheduledFor = requireTime(row.getColumn(3)).toUtc(),
        .startedAt = parseDbDate(row.getColumn(4)),
        .completedAt = parseDbDate(row.getColumn(5)),
        .status = automationRunStatusFromName(requireText(row.getColumn(6))),
        .changeSetId = optionalText(row.getColumn(7)),
        .safeErrorCode = optionalText(row.getColumn(8)),
        .summary = summaryColumn(row.getColumn(9), 1),
        .schemaVersion = 1,
    };
}

// ---- pending_change_sets -------------------------------------------------------------------

const std::string kPendingColumns
    = "id, rule_id, run_id, fingerprint, payload_json, status, schema_version, created_at, "
      "expires_at, reviewed_at, applied_at, rejection_note";

// A new set for a run replaces the run's earlier one (run_id is unique); nothing refers to
// pending sets, so replacing the row loses nothing.
const std::string kSavePending = "INSERT OR REPLACE INTO pending_change_sets (" + kPendingColumns
    + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Every pending set of every rule, newest first, whatever its status or expiry; callers filter.
const std::string kSelectPending = "SELECT " + kPendingColumns + " FROM pending_change_sets ORDER BY created_at DESC";

std::optional<PendingChangeSet> pendingFromRow(const SQLite::Statement& row, const ReadIssueSink& sink)
{
    if (!hasSupportedSchema(row, "schema_version", sink)) {
        return std::nullopt;
    }
    // The payload is decoded first so its own fingerprint can be compared with the fingerprint
    // column below.
    PricingChangeSet changeSet = pricingChangeSetFromPortableJson(requireJsonObject(row.getColumn(4)));
    // Compared as stored: an edited column or payload must not pass for an approved set.
    if (changeSet.fingerprint != requireText(row.getColumn(3))) {
        // The row is reported and left out instead of throwing, so one mismatched set does not
        // hide the others.
        sink.record(row, "fingerprint_mismatch");
        return std::nullopt;
    }
    return PendingChangeSet{
        .id = requireText(row.getColumn(0)),
        .ruleId = requireText(row.getColumn(1)),
        .runId = requireText(row.getColumn(2)),
        .changeSet = std::move(changeSet),
        .status = pendingChangeSetStatusFromName(requireText(row.getColumn(5))),
        .schemaVersion = 1,
        .createdAt = requireTime(row.getColumn(7)).toUtc(),
        .expiresAt = requireTime(row.getColumn(8)).toUtc(),
        .reviewedAt = parseDbDate(row.getColumn(9)),
        .appliedAt = parseDbDate(row.getColumn(10)),
        .rejectionNote = optionalText(row.getColumn(11)),
    };
}

}  // namespace

// ---- Rules ---------------------------------------------------------------------------------

AutomationRuleValidator LocalDatabase::ruleValidator() const
{
    // Saving and loading rules both need the time-zone database to validate them; without it they
    // fail with StateError before touching any row.
    if (!timeZones_) {
        throw StateError("LocalDatabase has no time-zone database to validate automation rules");
    }
    return AutomationRuleValidator(*timeZones_);
}

void LocalDatabase::upsertAutomationRule(const AutomationRule& rule)
{
    // Created before any check, so it spans the whole call, including the paths that throw.
    const ChangeAnnouncement announced(*this, {DatabaseTable::automationRules});
    // Only the first issue the validator returns is reported.
    if (const std::vector<std::string> issues = ruleValidator().validate(rule); !issues.empty()) {
        throw FormatError(issues.front());
    }
    if (rule.schemaVersion != 1) {
        throw FormatError("unsupported_rule_schema");
    }
    // The normalized lists are what gets stored, not the caller's lists; std::binary_search gives
    // a correct answer only when excluded is sorted.
    const std::vector<std::string> allowed = normalizedCodes(rule.allowedTerritories);
    const std::vector<std::string> excluded = normalizedCodes(rule.excludedTerritories);
    for (const std::string& code : allowed) {
        // Any code found in both lists rejects the rule, for example "DE" in both allowed and
        // excluded.
        if (std::binary_search(excluded.begin(), excluded.end(), code)) {
            throw FormatError("Allowed/excluded territories overlap");
        }
    }
    // NaN and infinity are rejected here, before any value is bound.
    requireFinite("drift_threshold_percent", rule.driftThresholdPercent);
    requireFinite("max_absolute_delta_percent", rule.maxAbsoluteDeltaPercent);
    requireFinite("minimum_price", rule.minimumPrice);
    // Values bind in the order of kRuleColumns, so adding or moving a column needs both lists
    // changed together. A cadence of none binds NULL, which cadenceColumn reads back as none.
    // Times go through toUtcIsoString, the same text form kSelectDueRules compares against.
    execute(db(), kUpsertRule, rule.id, rule.name, rule.enabled, name(rule.scope), rule.connectionId, rule.appId,
            rule.entityId, name(rule.triggerType),
            rule.cadence ? std::optional<std::string_view>(name(*rule.cadence)) : std::nullopt, rule.localTimeMinutes,
            rule.timezoneId, rule.driftThresholdPercent, compactText(Json(rule.strategySnapshot)),
            compactText(riskPolicyToJson(rule.riskPolicy)), compactText(Json(allowed)), compactText(Json(excluded)),
            rule.maxAbsoluteDeltaPercent, rule.maxChangedTerritories, rule.minimumPrice, true, rule.schemaVersion,
            toUtcIsoString(rule.createdAt), toUtcIsoString(rule.updatedAt), toUtcIsoString(rule.lastEvaluatedAt),
            toUtcIsoString(rule.nextEvaluationAt));
}

// Returns the enabled rules whose next evaluation is at or before now, oldest due first; now is
// converted to the same UTC text form as the stored column so the text comparison holds.
std::vector<AutomationRule> LocalDatabase::loadAutomationRules(const DateTime& now)
{
    const AutomationRuleValidator validator = ruleValidator();
    const auto decode
        = [&validator](const SQLite::Statement& row, const ReadIssueSink& sink) -> std::optional<AutomationRule> {
        if (!hasSupportedSchema(row, "schema_version", sink)) {
            return std::nullopt;
        }
        AutomationRule rule = ruleFromRow(row);
        // Unlike an unsupported schema, which skips the row, a stored rule that fails validation
        // throws FormatError from the decoder.
        if (!validator.validate(rule).empty()) {
            throw FormatError("invalid automation rule");
        }
        return rule;
    };
    // The trailing argument binds the single placeholder of kSelectDueRules.
    return queryReadableRows(db(), kSelectDueRules, {kRulesTable, readIssues_}, decode, toUtcIsoString(now));
}

// ---- Runs ----------------------------------------------------------------------------------

void LocalDatabase::saveAutomationRun(const AutomationRun& run)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::automationRuns});
    // Only schema version 1 is written, matching the version runFromRow and summaryColumn accept.
    if (run.schemaVersion != 1) {
        throw FormatError("unsupported_run_schema");
    }
    SQLite::Database& database = db();
    // The unique index on idempotency_key stays the final guard; this gives the caller a clear
    // message in the usual case.
    const std::vector<std::string> holders = queryRows(
        database, "SELECT id FROM automation_runs WHERE idempotency_key = ? LIMIT 1",
        [](const SQLite::Statement& row) { return row.getColumn(0).getString(); }, run.idempotencyKey);
    // Saving the same run again with its own key updates it; a different run already holding the
    // key is refused.
    if (!holders.empty() && holders.front() != run.id) {
        throw FormatError("Duplicate automation idempotency key");
    }
    // The summary column is written through summaryText, so it always carries the run's schema
    // version alongside the data.
    execute(database, kUpsertRun, run.id, run.ruleId, run.idempotencyKey, toUtcIsoString(run.scheduledFor),
            toUtcIsoString(run.startedAt), toUtcIsoString(run.completedAt), name(run.status), run.changeSetId,
            run.safeErrorCode, summaryText(run), run.schemaVersion);
}

// Rows with an unsupported schema are skipped; a summary that is not in the expected shape throws
// FormatError from summaryColumn.
std::vector<AutomationRun> LocalDatabase::loadAutomationRuns(const std::string& ruleId)
{
    return queryReadableRows(db(), kSelectRuns, {kRunsTable, readIssues_}, runFromRow, ruleId);
}

// ---- Pending change sets -------------------------------------------------------------------

void LocalDatabase::savePendingChangeSet(const PendingChangeSet& pending)
{
    const ChangeAnnouncement announced(*this, {DatabaseTable::pendingChangeSets});
    // A blank fingerprint is refused, because reading a set back depends on comparing the
    // fingerprint column with the one inside the payload.
    if (pending.schemaVersion != 1 || isBlank(pending.changeSet.fingerprint)) {
        throw FormatError("invalid_pending_change_set");
    }
    // The fingerprint is stored twice, in its own column and inside the portable JSON payload;
    // pendingFromRow leaves out any row where the two differ.
    execute(db(), kSavePending, pending.id, pending.ruleId, pending.runId, pending.changeSet.fingerprint,
            compactText(toPortableJson(pending.changeSet)), name(pending.status), pending.schemaVersion,
            toUtcIsoString(pending.createdAt), toUtcIsoString(pending.expiresAt), toUtcIsoString(pending.reviewedAt),
            toUtcIsoString(pending.appliedAt), pending.rejectionNote);
}

// Rows with an unsupported schema or a fingerprint mismatch are reported through readIssues_ and
// left out of the result.
std::vector<PendingChangeSet> LocalDatabase::loadPendingChangeSets()
{
    return queryReadableRows(db(), kSelectPending, {kPendingTable, readIssues_}, pendingFromRow);
}

}  // namespace ferrolin
