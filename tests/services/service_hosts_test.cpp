/*
 * Tests serviceHostsFromEnvironment, which builds base URLs for each outside service from named
 * environment variables. Unset or empty variables keep the default hosts. Loopback URLs with a
 * port replace them, with any trailing slash dropped. Anything else raises an ArgumentError naming
 * both the variable and its value. The environment helper turns a map into the lookup function the
 * code reads from.
 */
#include "services/service_hosts.h"

#include <map>

#include <gtest/gtest.h>

#include "foundation/errors.h"

namespace ferrolin {
namespace {

EnvironmentLookup environment(std::map<std::string, std::string> values)
{
    // The lambda owns a moved copy of the map, so it stays valid after the caller's map is gone.
    // An absent name gives nullopt, which is distinct from a present empty value.
    return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
        const auto found = values.find(std::string(name));
        if (found == values.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

TEST(ServiceHostsTest, UnsetOrEmptyVariablesKeepTheRealHosts)
{
    EXPECT_EQ(serviceHostsFromEnvironment(environment({})), ServiceHosts{});
    // An empty value is treated like an unset one, so the defaults remain.
    const ServiceHosts hosts = serviceHostsFromEnvironment(environment({{"FERROLIN_APPSTORE_API_BASE", ""}}));
    EXPECT_EQ(hosts.appStoreConnectApiBaseUrl, "https://api.appstoreconnect.apple.com");
    EXPECT_EQ(hosts.google.tokenUrl, "https://oauth2.googleapis.com/token");
    EXPECT_EQ(hosts.exchangeRateApiBaseUrl, "https://open.er-api.com");
    EXPECT_EQ(hosts.quentraApiBaseUrl, "https://api.quentra.ferrolin.app");
    EXPECT_EQ(hosts.remoteConfigBaseUrl, "https://ferrolin.app");
}

TEST(ServiceHostsTest, LoopbackAddressesMoveEveryClient)
{
    const ServiceHosts hosts = serviceHostsFromEnvironment(environment({
        {"FERROLIN_APPSTORE_API_BASE", "http://127.0.0.1:4100/"},
        {"FERROLIN_APPSTORE_LOOKUP_BASE", "http://127.0.0.1:4101"},
        {"FERROLIN_APPSTORE_WEB_BASE", "http://127.0.0.1:4102/"},
        {"FERROLIN_GOOGLE_API_BASE", "http://localhost:4200"},
        {"FERROLIN_GOOGLE_PLAY_WEB_BASE", "http://127.0.0.1:4201"},
        {"FERROLIN_GOOGLE_TOKEN_URI", "http://[::1]:4200/token"},
        {"FERROLIN_RATES_API_BASE", "http://127.0.0.1:4300"},
        {"FERROLIN_QUENTRA_API_BASE", "http://127.0.0.1:4400"},
        {"FERROLIN_REMOTE_CONFIG_BASE", "http://localhost:4401/"},
    }));
    // The trailing slash given in the variable is dropped.
    EXPECT_EQ(hosts.appStoreConnectApiBaseUrl, "http://127.0.0.1:4100");
    EXPECT_EQ(hosts.appStoreLookupBaseUrl, "http://127.0.0.1:4101");
    EXPECT_EQ(hosts.appStoreWebBaseUrl, "http://127.0.0.1:4102");
    // One variable moves both the publisher and the reporting base URLs.
    EXPECT_EQ(hosts.google.androidPublisherBaseUrl, "http://localhost:4200");
    EXPECT_EQ(hosts.google.reportingBaseUrl, "http://localhost:4200");
    EXPECT_EQ(hosts.google.playStoreWebBaseUrl, "http://127.0.0.1:4201");
    // The token URI keeps its path, whereas a base URL with a path is refused below.
    EXPECT_EQ(hosts.google.tokenUrl, "http://[::1]:4200/token");
    EXPECT_EQ(hosts.exchangeRateApiBaseUrl, "http://127.0.0.1:4300");
    EXPECT_EQ(hosts.quentraApiBaseUrl, "http://127.0.0.1:4400");
    EXPECT_EQ(hosts.remoteConfigBaseUrl, "http://localhost:4401");
}

TEST(ServiceHostsTest, AnyAddressOffThisMachineIsRefusedByName)
{
    // Refused cases include hosts that only start with loopback text, userinfo placing the real
    // host after "@", a missing port, a port above 65535, a path on a base URL, a query on the
    // token URI, a non-http scheme, and private network addresses.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"FERROLIN_APPSTORE_API_BASE", "https://example.com"},
        {"FERROLIN_APPSTORE_API_BASE", "http://127.0.0.1.example.com:80"},
        {"FERROLIN_APPSTORE_API_BASE", "http://127.0.0.1:80@example.com"},
        {"FERROLIN_APPSTORE_API_BASE", "http://127.0.0.1"},
        {"FERROLIN_APPSTORE_API_BASE", "http://127.0.0.1:99999"},
        {"FERROLIN_APPSTORE_API_BASE", "http://127.0.0.1:4100/v1"},
        {"FERROLIN_APPSTORE_LOOKUP_BASE", "https://itunes.apple.com"},
        {"FERROLIN_APPSTORE_WEB_BASE", "https://apps.apple.com"},
        {"FERROLIN_GOOGLE_API_BASE", "http://10.0.0.5:4200"},
        {"FERROLIN_GOOGLE_PLAY_WEB_BASE", "https://play.google.com"},
        {"FERROLIN_GOOGLE_TOKEN_URI", "https://oauth2.googleapis.com/token"},
        {"FERROLIN_GOOGLE_TOKEN_URI", "http://localhost:4200/token?next=https://example.com"},
        {"FERROLIN_RATES_API_BASE", "ftp://127.0.0.1:21"},
        {"FERROLIN_QUENTRA_API_BASE", "https://api.quentra.ferrolin.app"},
        {"FERROLIN_REMOTE_CONFIG_BASE", "https://ferrolin.app"},
        {"FERROLIN_REMOTE_CONFIG_BASE", "http://192.168.1.2:8080"},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name + "=" + value);
        try {
            (void)serviceHostsFromEnvironment(environment({{name, value}}));
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
            // Both the variable name and the refused value must appear in the message.
            EXPECT_NE(error.message().find(name), std::string::npos) << error.message();
            EXPECT_NE(error.message().find(value), std::string::npos) << error.message();
        }
    }
}

}  // namespace
}  // namespace ferrolin
