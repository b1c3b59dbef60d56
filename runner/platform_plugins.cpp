/*
 * Registers a fixed table of platform plugins. For each entry it asks the registry for a registrar
 * under the plugin's name, then installs the entry's answer function as the handler of the
 * plugin's channel on the registrar's messenger. Three plugins answer real methods: package
 * information, documents folder and URL launch. The rest answer "not implemented" to every call.
 */
#include "runner/platform_plugins.h"

#include <QCborMap>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

#include "runner/method_channel.h"
#include "runner/plugin_registry.h"
#include "services/platform/url_opener.h"

namespace ferrolin {
namespace {

// Plugins whose platform side is not built yet: every call answers "not implemented", which
// the application treats like a missing plugin.
MethodAnswer answerNothing(const MethodCall&)
{
    return MethodAnswer::notImplemented();
}

MethodAnswer answerPackageInfo(const MethodCall& call)
{
    // Answers only getAll, with the name and version that setUpApplication gave the QApplication.
    if (call.method != u"getAll") {
        return MethodAnswer::notImplemented();
    }
    return MethodAnswer::success(QCborMap{{u"appName"_qs, QCoreApplication::applicationName()},
                                          {u"version"_qs, QCoreApplication::applicationVersion()}});
}

MethodAnswer answerPathProvider(const MethodCall& call)
{
    if (call.method != u"getApplicationDocumentsDirectory") {
        return MethodAnswer::notImplemented();
    }
    // When Qt cannot determine the folder it gives an empty string, which reaches the caller as a
    // successful empty path.
    return MethodAnswer::success(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

MethodAnswer answerUrlLauncher(const MethodCall& call)
{
    if (call.method != u"launch") {
        return MethodAnswer::notImplemented();
    }
    if (!call.arguments.isString()) {
        return MethodAnswer::error(u"invalid_arguments"_qs, u"Expected a URL."_qs);
    }
    // The answer is success with a boolean. It is false when isLaunchableUrl refuses the text, in
    // which case openUrl is never reached, or when the desktop cannot open the URL. Only a
    // non-string argument gives an error.
    const QUrl url(call.arguments.toString(), QUrl::StrictMode);
    return MethodAnswer::success(isLaunchableUrl(call.arguments.toString().toStdString())
                                 && QDesktopServices::openUrl(url));
}

struct PlatformPlugin {
    const char16_t* pluginName;
    const char16_t* channelName;
    MethodAnswer (*answer)(const MethodCall&);
};

// In the order in which the application expects them to register.
constexpr PlatformPlugin platformPlugins[] = {
    {u"SoftwareUpdatePlugin", u"plugins/software_update", answerNothing},
    {u"FileDialogPlugin", u"plugins/file_dialog", answerNothing},
    {u"InAppReviewPlugin", u"plugins/in_app_review", answerNothing},
    {u"PackageInfoPlugin", u"plugins/package_info", answerPackageInfo},
    {u"PathProviderPlugin", u"plugins/path_provider", answerPathProvider},
    {u"PreferencesPlugin", u"plugins/preferences", answerNothing},
    {u"SqlitePlugin", u"plugins/sqlite", answerNothing},
    {u"UrlLauncherPlugin", u"plugins/url_launcher", answerUrlLauncher},
};

}  // namespace

void registerPlatformPlugins(PluginRegistry& registry)
{
    for (const PlatformPlugin& plugin : platformPlugins) {
        // Each request appends the name to the registry, so this table's order is the order
        // pluginNames reports.
        const PluginRegistrar registrar = registry.registrarForPlugin(QString::fromUtf16(plugin.pluginName));
        MethodChannel(QString::fromUtf16(plugin.channelName), registrar.messenger())
            .setMethodCallHandler(plugin.answer);
    }
}

}  // namespace ferrolin
