/*
 * Records each plugin name as asked, duplicates included, and returns its registrar.
 */
#include "runner/plugin_registry.h"

namespace ferrolin {

PluginRegistrar PluginRegistry::registrarForPlugin(const QString& pluginName)
{
    pluginNames_.append(pluginName);
    return {pluginName, messenger_};
}

}  // namespace ferrolin
