#pragma once

#include <QString>
#include <QStringList>
#include <utility>

namespace ferrolin {

class BinaryMessenger;

// What one plugin gets to register itself: its name and the messenger for its channels.
class PluginRegistrar {
public:
    PluginRegistrar(QString pluginName, BinaryMessenger& messenger)
        : pluginName_(std::move(pluginName))
        , messenger_(messenger)
    { }
    [[nodiscard]] const QString& pluginName() const { return pluginName_; }
    [[nodiscard]] BinaryMessenger& messenger() const { return messenger_; }

private:
    QString pluginName_;
    BinaryMessenger& messenger_;
};

// Hands out a registrar per plugin name and remembers the order in which plugins registered.
// The messenger must outlive the registry and every registrar it gave.
class PluginRegistry {
public:
    explicit PluginRegistry(BinaryMessenger& messenger)
        : messenger_(messenger)
    { }

    [[nodiscard]] PluginRegistrar registrarForPlugin(const QString& pluginName);
    // Every name asked for so far, in order.
    [[nodiscard]] const QStringList& pluginNames() const { return pluginNames_; }

private:
    BinaryMessenger& messenger_;
    QStringList pluginNames_;
};

}  // namespace ferrolin
