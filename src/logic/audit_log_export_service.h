#pragma once

#include <string>
#include <vector>

#include "models/audit_log_export_row.h"

namespace ferrolin {

// The change history as spreadsheet-friendly CSV: a byte-order mark, a header of 20 columns and
// one line per changed territory. Dates are local time (following TZ); numbers that a
// spreadsheet would reformat are written as text formulas (="4.5"), prices with their currency
// symbol; a created line (nothing to compare with) leaves its old price, change and percentage
// empty. Stateless; every instance behaves the same.
class AuditLogExportService {
public:
    // Never throws for well-formed rows.
    [[nodiscard]] std::string buildCsv(const std::vector<AuditLogExportRow>& rows) const;
};

// The symbol the export writes before an amount: from the export's own table of 27 currencies,
// else the narrow symbol the locale data has for the code, else the code itself. The code is
// trimmed and upper-cased first.
[[nodiscard]] std::string exportCurrencySymbol(std::string_view currencyCode);

}  // namespace ferrolin
