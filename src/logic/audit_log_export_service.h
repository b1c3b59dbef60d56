#pragma once

#include <string>
#include <vector>

#include "models/audit_log_export_row.h"

namespace ferrolin {

// The change history as spreadsheet-friendly CSV: a byte-order mark, a header of 20 columns and
// one line per changed territory. Dates are local time (following TZ); numbers that a
// spreadsheet would reformat are written as text formulas (="4.5"). Prices are amounts in the
// decimals formatMoney shows them with (="18.99", ="882"), their ISO 4217 code in the Currency
// column: a file carries codes, never the symbols of one language. A created line (nothing to
// compare with) leaves its old price, change and percentage empty. Stateless; every instance
// behaves the same.
class AuditLogExportService {
public:
    // Never throws for well-formed rows.
    [[nodiscard]] std::string buildCsv(const std::vector<AuditLogExportRow>& rows) const;
};

}  // namespace ferrolin
