#pragma once

namespace ferrolin {

class PluginRegistry;

// Registers the platform plugins that the application calls over their channels, each with
// the registrar for its name, in this order: software update, file dialog, in-app review,
// package information, path provider, key-value preferences, SQLite, URL launcher.
void registerPlatformPlugins(PluginRegistry& registry);

}  // namespace ferrolin
