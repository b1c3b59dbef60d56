/*
 * Runs the ferrolin-ladders command: it parses the "export" arguments, takes the API base from one
 * environment variable, reads every territory's price-point ladders from App Store Connect and
 * writes the two ladder files. runAppleLadderCommand answers --help, then parseOptions and
 * appStoreApiBaseUrl run before exportLadders. exportLadders loads the territory asset, reads the
 * key, builds the token source and transport, then has AppleLadderExporter find the products and
 * read the ladders before writeLadderFiles writes them. Every failure is caught in one place and
 * turned into an exit status. LogLineErrorLogger turns transport reports into log lines under one
 * tag.
 */
#include "services/apple/apple_ladder_command.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <system_error>
#include <utility>

#include "data/local_assets/asset_formats.h"
#include "foundation/asset_bundle.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "services/apple/app_store_connect_client.h"
#include "services/apple/apple_ladder_exporter.h"
#include "services/apple/apple_ladder_files.h"
#include "services/apple/apple_token_source.h"
#include "services/apple/apple_transport.h"

namespace ferrolin {
namespace {

// The log tag shared by all three LogLineErrorLogger methods.
constexpr std::string_view kLog = "Ladders";
constexpr const char* kTerritoryListAsset = "assets/data/apple_territories.json";

constexpr std::string_view kUsage
    = "Usage: ferrolin-ladders export --issuer-id ISSUER --key-id KEY --private-key FILE [--out DIR]\n"
      "                               [--subscription-id ID] [--in-app-purchase-id ID]\n"
      "Reads the App Store price-point ladders of every territory from your App Store Connect account\n"
      "(read-only) and writes apple_subscription_price_points.json and\n"
      "apple_non_renewing_price_points.json into DIR (default: the application's data folder).\n";

// A usage mistake: the message and the usage text, exit status 2.
class UsageError : public MessageError {
public:
    using MessageError::MessageError;
};

// An API base the program will not send the key's tokens to: the message alone, exit status 2.
class RefusedHostError : public MessageError {
public:
    using MessageError::MessageError;
};

// Apple's host, or the store simulator FERROLIN_APPSTORE_API_BASE names. Only that variable is
// read: the program talks to no other service, so another variable's value cannot stop it.
std::string appStoreApiBaseUrl(const EnvironmentLookup& variables)
{
    try {
        // The lambda hides every other variable from serviceHostsFromEnvironment, which returns
        // nullopt for them as if they were unset.
        return serviceHostsFromEnvironment([&variables](std::string_view name) -> std::optional<std::string> {
                   return name == kAppStoreApiBaseVariable ? variables(name) : std::nullopt;
               })
            .appStoreConnectApiBaseUrl;
    } catch (const ArgumentError& e) {
        // A refused base becomes RefusedHostError, so runAppleLadderCommand exits with status 2
        // and prints the message without the usage text.
        throw RefusedHostError(e.message() + " Nothing was sent.");
    }
}

struct Options {
    std::string issuerId;
    std::string keyId;
    std::filesystem::path privateKeyFile;
    std::optional<std::filesystem::path> out;
    std::optional<std::string> subscriptionId;
    std::optional<std::string> inAppPurchaseId;
};

// Reads name/value pairs after the "export" word. For example,
// ["export","--issuer-id","I","--key-id","K","--private-key","k.p8"] visits i = 1, 3 and 5. A
// repeated option keeps its last value. Values are trimmed, and an all-blank value counts as
// missing.
Options parseOptions(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments.front() != "export") {
        throw UsageError(arguments.empty() ? "No command given." : "Unknown command \"" + arguments.front() + "\".");
    }
    std::map<std::string, std::string> values;
    for (std::size_t i = 1; i < arguments.size(); i += 2) {
        const std::string& name = arguments[i];
        static const std::vector<std::string> kKnown{"--issuer-id", "--key-id",          "--private-key",
                                                     "--out",       "--subscription-id", "--in-app-purchase-id"};
        if (std::ranges::find(kKnown, name) == kKnown.end()) {
            throw UsageError("Unknown option \"" + name + "\".");
        }
        // A trailing option with no value fails here because i + 1 reaches the end of the list.
        if (i + 1 >= arguments.size() || trim(arguments[i + 1]).empty()) {
            throw UsageError("The option " + name + " needs a value.");
        }
        values[name] = trim(arguments[i + 1]);
    }
    // This check runs only after every pair is read, so an unknown or empty option is reported
    // before a missing required one.
    for (const char* required : {"--issuer-id", "--key-id", "--private-key"}) {
        if (!values.contains(required)) {
            throw UsageError(std::string("The option ") + required + " is required.");
        }
    }
    const auto optional = [&](const std::string& name) {
        return values.contains(name) ? std::optional<std::string>(values.at(name)) : std::nullopt;
    };
    Options options{.issuerId = values.at("--issuer-id"),
                    .keyId = values.at("--key-id"),
                    .privateKeyFile = values.at("--private-key"),
                    .out = std::nullopt,
                    .subscriptionId = optional("--subscription-id"),
                    .inAppPurchaseId = optional("--in-app-purchase-id")};
    // --out stays nullopt when it is not given, so exportLadders falls back to
    // environment.defaultOutputFolder.
    if (const std::optional<std::string> out = optional("--out")) {
        options.out = *out;
    }
    return options;
}

// The error_code overload keeps a missing path or a folder from throwing its own error, so both
// share one message. stream.bad() after reading catches an I/O failure partway through, while
// reaching end of file is normal.
std::string readPrivateKeyFile(const std::filesystem::path& file)
{
    std::error_code error;
    std::ifstream stream(file, std::ios::binary);
    if (!std::filesystem::is_regular_file(file, error) || !stream) {
        throw Exception("Cannot read the private key file " + file.string() + ".");
    }
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) {
        throw Exception("Cannot read the private key file " + file.string() + ".");
    }
    return text;
}

// The territory asset and the key file are read before any request, so a broken asset or an
// unreadable key sends nothing.
QCoro::Task<int> exportLadders(Options options, std::string apiBaseUrl, AppleLadderCommandEnvironment& environment)
{
    const std::vector<AppStoreTerritory> territories
        = appStoreTerritoriesFromAssetText(environment.assets.loadString(kTerritoryListAsset));
    const std::string privateKey = readPrivateKeyFile(options.privateKeyFile);
    const Clock& clock = environment.clock;
    // Signs at once, so a key that cannot be read fails before any request.
    auto tokens = std::make_shared<AppleTokenSource>(clock, [&clock, options, privateKey] {
        return AppStoreConnectClient::signToken(clock, options.issuerId, options.keyId, privateKey);
    });
    // The note appears only when the base differs from Apple's default host.
    if (apiBaseUrl != kAppStoreConnectApiBaseUrl) {
        environment.err << "Using the App Store Connect API at " << apiBaseUrl << " (" << kAppStoreApiBaseVariable
                        << ")\n";
    }
    AppleTransport transport(environment.http, environment.sleeper, environment.errorLogger, std::move(apiBaseUrl));
    // The registration lives until this coroutine ends, so it outlasts every request made below.
    const AppleTransport::TokenSourceRegistration registration = transport.registerTokenSource(tokens);
    // One token string is passed to every exporter call that follows.
    const std::string token = tokens->firstToken();
    AppleLadderExporter exporter(transport);

    const AppleLadderProducts products
        = co_await exporter.findProducts(token, options.subscriptionId, options.inAppPurchaseId);
    std::ostream& err = environment.err;
    err << "Reading the price points of subscription " << products.subscriptionId << " and in-app purchase "
        << products.inAppPurchaseId << " in " << territories.size() << " territories\n";
    const ExportedAppleLadders ladders = co_await exporter.exportLadders(
        token, products, territories, [&err](std::size_t done, std::size_t total, const std::string& territory) {
            err << done << "/" << total << " " << territory << "\n" << std::flush;
        });
    const std::vector<std::filesystem::path> written
        = writeLadderFiles(options.out.value_or(environment.defaultOutputFolder), ladders);
    environment.out << "Wrote the ladders of " << ladders.subscription.size() << " territories to "
                    << written.at(0).string() << " and " << written.at(1).string() << "\n";
    co_return 0;
}

}  // namespace

QCoro::Task<int> runAppleLadderCommand(std::vector<std::string> arguments, AppleLadderCommandEnvironment environment)
{
    // Help is shown only when it is the sole argument. "export --help" instead fails as an unknown
    // option.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        environment.out << kUsage;
        co_return 0;
    }
    // failure holds whatever the parse, the host check or the export threw. It is rethrown in the
    // second try so that it can be sorted by type.
    std::exception_ptr failure;
    try {
        Options options = parseOptions(arguments);
        std::string apiBaseUrl = appStoreApiBaseUrl(environment.variables);
        co_return co_await exportLadders(std::move(options), std::move(apiBaseUrl), environment);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const UsageError& e) {
        environment.err << "ferrolin-ladders: " << e.message() << "\n" << kUsage;
        co_return 2;
    } catch (const RefusedHostError& e) {
        environment.err << "ferrolin-ladders: " << e.message() << "\n";
        co_return 2;
    } catch (const std::exception& e) {
        // Any other failure, such as LadderExportError or a file error, prints its text and falls
        // through to status 1.
        environment.err << "ferrolin-ladders: " << errorText(e) << "\n";
    } catch (...) {
        // For a thrown value that is not a std::exception, the text comes from the exception
        // pointer itself.
        environment.err << "ferrolin-ladders: " << errorText(failure) << "\n";
    }
    co_return 1;
}

// The stack trace, details, category and severity are dropped. Each report becomes one warning of
// the form "context: error".
QCoro::Task<> LogLineErrorLogger::logError(std::string error, std::optional<std::string>, std::string context,
                                           ErrorDetails, ErrorCategory, ErrorSeverity)
{
    logWarning(kLog, context + ": " + error);
    co_return;
}

// The status code and response body are dropped. For example, context "Read", endpoint "/v1/apps"
// and error "timeout" give "Read (/v1/apps): timeout".
QCoro::Task<> LogLineErrorLogger::logApiError(std::string error, std::optional<std::string>, std::string context,
                                              std::string endpoint, std::optional<int>, std::optional<std::string>)
{
    logWarning(kLog, context + " (" + endpoint + "): " + error);
    co_return;
}

QCoro::Task<> LogLineErrorLogger::logInfo(std::string message, ErrorDetails, std::string context, bool)
{
    // The call is qualified because the member logInfo would otherwise hide the free function of
    // the same name.
    ferrolin::logInfo(kLog, context + ": " + message);
    co_return;
}

}  // namespace ferrolin
