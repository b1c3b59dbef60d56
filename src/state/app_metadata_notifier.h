#pragma once

#include <string>

#include "foundation/insertion_ordered_map.h"
#include "models/app_metadata.h"
#include "state/state_cell.h"

namespace ferrolin {

// App display data by metadata key (the trimmed connection id, "::" and the app id; the app id
// alone without a connection), in the order the catalogue sync wrote it.
using AppMetadataMap = InsertionOrderedMap<std::string, AppMetadata>;

// The display data of every app of both stores, empty at creation. Only the catalogue sync
// writes it, one store at a time.
class AppMetadataNotifier : public StateCell<AppMetadataMap> {
public:
    explicit AppMetadataNotifier(QObject* parent = nullptr);

    // Replaces the apps of `platform` as a whole by `metadata` (added after the other store's
    // apps, which keep their order).
    void replaceForPlatform(const AppMetadataMap& metadata, StorePlatform platform);
};

}  // namespace ferrolin
