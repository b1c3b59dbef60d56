#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "logic/change_history/audit_entry_view_model.h"
#include "logic/change_history/audit_lookup.h"
#include "logic/change_history/change_history_filters.h"
#include "logic/message_translator.h"
#include "models/app_preferences.h"
#include "services/support/task_helpers.h"
#include "state/async_value.h"
#include "state/observable.h"
#include "state/product_prices/audit_rollback.h"

namespace ferrolin {

class AppScope;

// What the change history shows for the loaded pages and the current filters.
struct AuditLogScreenView {
    // Every loaded entry with change rows, newest first, whatever the filters.
    std::vector<AuditEntryViewModel> listed{};
    std::vector<AuditEntryViewModel> shown{};
    std::vector<AuditFilterOption> platformOptions{};
    std::vector<AuditFilterOption> accountOptions{};
    std::vector<AuditFilterOption> appOptions{};
    // Entries stored under the platform, account, app and period filters, loaded or not; the
    // search does not narrow it (the database holds none of the names it matches). None when the
    // database could not count them.
    std::optional<std::size_t> savedChangeCount{};
    std::size_t shownChangeCount = 0;  // entries shown: those, or the one singled out
    // The dashboard opened one entry: the list holds that one alone (where the filters take it
    // in) until the user shows all, types in the search or leaves the tab.
    bool singledOut = false;
    bool hasMore = false;
    bool isLoadingMore = false;
    // The file name offered for an export of the shown entries.
    std::string exportFileName{};

    bool operator==(const AuditLogScreenView&) const = default;
};

// How an export ended when it did not fail.
struct AuditExportOutcome {
    enum class Kind { nothingToExport, cancelled, saved };
    Kind kind = Kind::nothingToExport;
    std::string path{};  // where the file went; may be empty when the platform does not say

    bool operator==(const AuditExportOutcome&) const = default;
};

// The Changes tab's state: the loaded pages of the change history through the lookups of the
// catalogue, the filters and search the user chose, the entry the dashboard singled out, and the
// export. Rebuilds its view when any source or filter changes and says changed().
class AuditLogScreenController : public Observable {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchDebounce{200};

    // `translate` gives the summary of entries without one, the platform and unknown-account
    // labels; dates are written in `locale`.
    AuditLogScreenController(AppScope& scope, MessageTranslator translate, std::string locale,
                             QObject* parent = nullptr);

    // Loading, the error of a failed read, or the view of the loaded pages.
    [[nodiscard]] const AsyncValue<AuditLogScreenView>& view() const { return view_; }
    [[nodiscard]] const AuditFilters& filters() const { return filters_; }
    [[nodiscard]] std::optional<std::string> selectedAuditId() const;
    [[nodiscard]] TableDensity density() const;
    [[nodiscard]] const AuditLookup& lookup() const { return lookup_; }

    // A new platform also resets the app, and an account of the other store.
    void setPlatformFilter(const std::string& platform);
    void setAccountFilter(const std::string& account);
    void setAppFilter(const std::string& app);
    void setDateRange(AuditDateRange range);
    // Every filter and the search as another controller of the page held them (the page makes
    // its controller again on a language switch); a search still in its pause applies at once.
    void restoreFilters(const AuditFilters& filters);
    // The search field's text changed: the singled-out entry is released at once, and the text
    // applies once the field has been still for kSearchDebounce.
    void searchChanged(const std::string& text);
    // Lets the entry the dashboard singled out go: the list shows what the filters take in.
    void showAllEntries();

    // The first page again.
    [[nodiscard]] QCoro::Task<> load();
    // The next page; a failed read keeps the loaded pages and reaches the caller.
    [[nodiscard]] QCoro::Task<> loadMore();
    // The rollback of the entry's written lines, offered as the product's price history offers it
    // (a Google Play write the store took lines of) and written by the one writer; null when none
    // is offered or the entry's product is not in the catalogue. Its messages go to `tell`.
    [[nodiscard]] std::unique_ptr<AuditRollbackModel> rollbackFor(const AuditEntryViewModel& model,
                                                                  AuditRollbackModel::Tell tell) const;
    // Writes the entries' rows as CSV through the platform's save dialog, offering `fileName`.
    // Throws when the file cannot be written.
    [[nodiscard]] QCoro::Task<AuditExportOutcome> exportEntries(std::vector<AuditEntryViewModel> exported,
                                                                std::string fileName, std::string title);

private:
    void rebuild();
    [[nodiscard]] AuditLookup buildLookup();
    [[nodiscard]] AuditLogScreenView buildView(const std::vector<AuditLogEntry>& entries,
                                               const std::optional<DateTime>& cutoff) const;
    // The stored entries under the filters, tallied again only when the query changed or the
    // change history was written since.
    [[nodiscard]] std::optional<std::size_t> savedCount(const std::optional<DateTime>& cutoff);
    [[nodiscard]] QCoro::Task<> applySearchAfterPause(std::uint64_t generation);

    AppScope& scope_;
    MessageTranslator translate_;
    std::string locale_;
    AuditFilters filters_;
    std::string pendingSearch_;
    std::uint64_t searchGeneration_ = 0;
    AuditLookupSources assetSources_;
    AuditLookup lookup_;
    std::optional<AuditLogCountQuery> talliedQuery_;  // none until a tally is current
    std::vector<AuditLogTally> tallies_;
    AsyncValue<AuditLogScreenView> view_ = AsyncValue<AuditLogScreenView>::loading();
    Liveness liveness_{"AuditLogScreenController"};
};

}  // namespace ferrolin
