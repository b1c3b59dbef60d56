/*
 * Keeps both stores' app display data in one ordered map and replaces one store's entries as a
 * whole.
 */
#include "state/app_metadata_notifier.h"

namespace ferrolin {

AppMetadataNotifier::AppMetadataNotifier(QObject* parent)
    : StateCell(AppMetadataMap{}, parent)
{ }

void AppMetadataNotifier::replaceForPlatform(const AppMetadataMap& metadata, StorePlatform platform)
{
    // Rebuilding from scratch drops the platform's old apps, including any that are missing from
    // `metadata`.
    AppMetadataMap next;
    for (const auto& [key, app] : get()) {
        if (app.platform != platform) {
            next.insertOrAssign(key, app);
        }
    }
    for (const auto& [key, app] : metadata) {
        next.insertOrAssign(key, app);
    }
    set(std::move(next));
}

}  // namespace ferrolin
