/*
 * Builds the ServiceHosts that tell the store clients, the exchange-rate repository and the remote
 * configuration where to send requests, starting from each field's default and overriding it only
 * from variables that are set, not empty, and accepted as a plain http loopback address.
 * loopbackValue does the reading and checking for each variable, and any refused value throws
 * ArgumentError out of serviceHostsFromEnvironment, so no partial result is returned. The lookup
 * is passed in so tests can supply values; the overload without arguments reads the process
 * environment.
 */
#include "services/service_hosts.h"

#include <cstdlib>

#include "foundation/errors.h"

namespace ferrolin {

namespace {

// "http://<loopback host>:<port>" and, for the token endpoint, a path after it; no query,
// fragment or user information, so the text cannot hide another host.
bool isLoopbackUrl(std::string_view url, bool pathAllowed)
{
    constexpr std::string_view scheme = "http://";
    if (!url.starts_with(scheme)) {
        return false;
    }
    std::string_view rest = url.substr(scheme.size());
    // This is checked on everything after the scheme, path included, so these characters are
    // refused anywhere in the address.
    if (rest.find_first_of("?#@\\") != std::string_view::npos) {
        return false;
    }
    const auto slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    if (!pathAllowed && !path.empty()) {
        return false;
    }
    std::string_view port;
    // Only these exact, case-sensitive prefixes are taken, and each ends in a colon, so an address
    // without a port is refused; the prefix lengths are 6 and 10 characters.
    if (authority.starts_with("[::1]:")) {
        port = authority.substr(6);
    } else if (authority.starts_with("127.0.0.1:")) {
        port = authority.substr(10);
    } else if (authority.starts_with("localhost:")) {
        port = authority.substr(10);
    } else {
        return false;
    }
    // At most five digits keeps the value under 100000, so stoi cannot overflow; "08080" passes as
    // 8080, and port 0 is refused below.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    const int number = std::stoi(std::string(port));
    return number > 0 && number <= 65535;
}

std::optional<std::string> loopbackValue(const EnvironmentLookup& lookup, std::string_view name, bool pathAllowed)
{
    std::optional<std::string> value = lookup(name);
    if (!value || value->empty()) {
        return std::nullopt;
    }
    while (!pathAllowed && value->ends_with('/')) {
        value->pop_back();
    }
    if (!isLoopbackUrl(*value, pathAllowed)) {
        throw ArgumentError(std::string(name) + " must be an http address on this machine, such as "
                            + (pathAllowed ? "http://127.0.0.1:8080/token" : "http://127.0.0.1:8080") + "; refusing \""
                            + *value + "\".");
    }
    return value;
}

}  // namespace

ServiceHosts serviceHostsFromEnvironment(const EnvironmentLookup& lookup)
{
    ServiceHosts hosts;
    if (auto apple = loopbackValue(lookup, kAppStoreApiBaseVariable, false)) {
        hosts.appStoreConnectApiBaseUrl = *apple;
    }
    if (auto store = loopbackValue(lookup, kAppStoreLookupBaseVariable, false)) {
        hosts.appStoreLookupBaseUrl = *store;
    }
    if (auto pages = loopbackValue(lookup, kAppStoreWebBaseVariable, false)) {
        hosts.appStoreWebBaseUrl = *pages;
    }
    if (auto google = loopbackValue(lookup, kGoogleApiBaseVariable, false)) {
        // The one Google variable moves both the Android Publisher and the reporting base
        // together.
        hosts.google.androidPublisherBaseUrl = *google;
        hosts.google.reportingBaseUrl = *google;
    }
    if (auto web = loopbackValue(lookup, kGooglePlayWebBaseVariable, false)) {
        hosts.google.playStoreWebBaseUrl = *web;
    }
    // The token address is the only value read with a path allowed.
    if (auto token = loopbackValue(lookup, kGoogleTokenUriVariable, true)) {
        hosts.google.tokenUrl = *token;
    }
    if (auto rates = loopbackValue(lookup, kRatesApiBaseVariable, false)) {
        hosts.exchangeRateApiBaseUrl = *rates;
    }
    if (auto quentra = loopbackValue(lookup, kQuentraApiBaseVariable, false)) {
        hosts.quentraApiBaseUrl = *quentra;
    }
    if (auto remoteConfig = loopbackValue(lookup, kRemoteConfigBaseVariable, false)) {
        hosts.remoteConfigBaseUrl = *remoteConfig;
    }
    return hosts;
}

ServiceHosts serviceHostsFromEnvironment()
{
    return serviceHostsFromEnvironment([](std::string_view name) -> std::optional<std::string> {
        // The variable's text is copied into a std::string straight away, so the result does not
        // depend on getenv's pointer staying valid.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    });
}

}  // namespace ferrolin
