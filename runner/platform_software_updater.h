#pragma once

#include <memory>

namespace ferrolin {

class SoftwareUpdater;

// The update framework of this platform for the in-app update service. On macOS it drives the
// bundled update framework, which verifies every download against the public key in the
// bundle's Info.plist (the MACOS_UPDATE_PUBLIC_KEY build setting). Elsewhere the program is
// updated by the system's package manager, so the updater reports itself unavailable and never
// contacts anything. Create it once, after the QApplication, and keep it for the process.
[[nodiscard]] std::unique_ptr<SoftwareUpdater> createPlatformSoftwareUpdater();

}  // namespace ferrolin
