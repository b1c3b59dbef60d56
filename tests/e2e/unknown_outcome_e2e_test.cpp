// A write whose answer is lost, followed as a German-speaking user lives with it: against the store
// simulator over loopback, one Google Play product and one App Store product are written with their
// answers lost and their read-backs failing, six other writes follow, and the two outcomes stay on
// the dashboard until each product is opened; then every surface tells the same settled outcome in
// the language on screen, the language switched once on the way.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "app/ferrolin_app.h"
#include "app/onboarding_flag.h"
#include "app/routes.h"
#include "data/local_db/local_database.h"
#include "fakes/fake_platform_services.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/manual_sleeper.h"
#include "fakes/recording_error_logger.h"
#include "fakes/recording_quentra_service.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "foundation/json.h"
#include "logic/change_history/write_outcome.h"
#include "logic/dashboard/dashboard_rules.h"
#include "logic/product_write_operation.h"
#include "models/audit_log_entry.h"
#include "models/dashboard_snapshot.h"
#include "models/pricing_entity.h"
#include "services/app_lifecycle.h"
#include "services/preferences_service.h"
#include "services/progress_service.h"
#include "services/service_hosts.h"
#include "services/support/in_memory_key_value_store.h"
#include "services/support/qt_resource_asset_bundle.h"
#include "state/app_preferences_controller.h"
#include "state/app_scope.h"
#include "state/change_history/audit_log_screen_controller.h"
#include "state/home_navigation.h"
#include "state/pricing_editor/pricing_editor_controller.h"
#include "state/product_prices/product_price_writer.h"
#include "state/settings/settings_services.h"
#include "support/offline_pricing.h"
#include "support/time_scale.h"
#include "ui/change_history/audit_log_screen.h"
#include "ui/dashboard/dashboard_screen.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/shown_texts.h"
#include "ui/home_shell/home_shell.h"
#include "ui/notification_service.h"
#include "ui/pricing_editor/audit_entry_details_sheet.h"
#include "ui/pricing_editor/price_history_section.h"
#include "ui/pricing_editor/pricing_editor_screen.h"
#include "ui/screen_context.h"
#include "ui/widgets/app_toast_host.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// A whole run of the application is many times a unit test's work; bounds here only end a hang.
[[maybe_unused]] const bool kLongerBounds = [] {
    // Runs once, at static initialization, so it happens before any test starts. A scale already
    // set in the environment is left as it is. Otherwise the variable becomes three times what
    // test::timeScale() gives at that moment; for example, 1.0 gives "3".
    if (!qEnvironmentVariableIsSet("FERROLIN_TEST_TIME_SCALE")) {
        qputenv("FERROLIN_TEST_TIME_SCALE", QByteArray::number(3.0 * test::timeScale()));
    }
    return true;
}();

// Replaces every occurrence of `from` in `text` in place, scanning from left to right.
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Stands between the application and the simulator's App Store Connect, as a network that loses
// an answer does: the armed request reaches the store, and its answer is cut off after the head;
// from then on the reads of the paths that end as asked fail until they are let pass. Everything
// else is passed on as it is, the simulator's own address in an answer (a page link) made its own.
class AnswerLosingProxy {
public:
    // `target` is the simulator's App Store Connect base URL. The constructor returns only once
    // the server is listening, so baseUrl() can be handed out at once.
    explicit AnswerLosingProxy(std::string target)
        : target_(std::move(target))
    {
        // One handler serves every path of the five methods registered below. It captures `this`,
        // which is why copying is deleted.
        const auto handler
            = [this](const httplib::Request& request, httplib::Response& response) { serve(request, response); };
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        server_.Patch(".*", handler);
        server_.Put(".*", handler);
        server_.Delete(".*", handler);
        // The system picks a free loopback port, so several runs can share a machine.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks this thread until stop() is called in the destructor.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Spins until the listen loop runs, so the first request the application sends is not
        // refused.
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }
    ~AnswerLosingProxy()
    {
        // stop() makes listen_after_bind return; without it, the join below would wait forever.
        server_.stop();
        thread_.join();
    }
    AnswerLosingProxy(const AnswerLosingProxy&) = delete;
    AnswerLosingProxy& operator=(const AnswerLosingProxy&) = delete;

    [[nodiscard]] std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Arms one loss. The next request with exactly this method and path is still forwarded, so the
    // store takes it, but its answer is cut. From that loss on, every GET whose path ends with
    // `failingReadSuffix` gets a 500 until letReadsPass() is called. Reads made before the loss
    // pass, so the write's own earlier reads work.
    void loseNextAnswer(std::string method, std::string path, std::string failingReadSuffix)
    {
        const std::lock_guard lock(mutex_);
        loseMethod_ = std::move(method);
        losePath_ = std::move(path);
        failingReadSuffix_ = std::move(failingReadSuffix);
    }
    // Only the failing reads stop here. The armed loss is already cleared once it has been spent.
    void letReadsPass()
    {
        const std::lock_guard lock(mutex_);
        failingReadSuffix_.clear();
    }
    // These are atomics, so the test thread can read them without the mutex while server threads
    // still serve.
    [[nodiscard]] int lostAnswers() const { return lost_; }
    [[nodiscard]] int failedReads() const { return failedReads_; }

private:
    // Runs on httplib's worker threads. The mutex is held only while the armed state is read or
    // changed, never across the call to the simulator.
    void serve(const httplib::Request& request, httplib::Response& response)
    {
        bool lose = false;
        {
            const std::lock_guard lock(mutex_);
            // A read fails only when all of these hold: it is a GET, a suffix is armed, at least
            // one answer has been lost, and the path ends with the suffix.
            if (request.method == "GET" && !failingReadSuffix_.empty() && lost_ > 0
                && request.path.ends_with(failingReadSuffix_)) {
                ++failedReads_;
                response.status = 500;
                // The failing read is answered here with a 500 and an errors document. The
                // simulator never sees it.
                response.set_content(
                    R"({"errors":[{"status":"500","code":"UNEXPECTED_ERROR","title":"An unexpected error occurred.","detail":"The server is busy."}]})",
                    "application/json");
                return;
            }
            // The lose decision is taken before forwarding. It needs exact equality with the path,
            // which excludes any query string.
            lose = !losePath_.empty() && request.method == loseMethod_ && request.path == losePath_;
        }
        httplib::Request forwarded;
        forwarded.method = request.method;
        // `target` keeps the query string that `path` leaves out, so paged or filtered requests
        // reach the simulator unchanged.
        forwarded.path = request.target;
        forwarded.body = request.body;
        // Host, Content-Length and Accept-Encoding are set anew by the client for the new request.
        // The remote_/local_ names are connection details httplib adds to received requests. Names
        // are compared lower-cased because header names are case-insensitive.
        for (const auto& [name, value] : request.headers) {
            const QString header = QString::fromStdString(name).toLower();
            if (header != "host" && header != "content-length" && header != "accept-encoding" && header != "remote_addr"
                && header != "remote_port" && header != "local_addr" && header != "local_port") {
                forwarded.headers.emplace(name, value);
            }
        }
        // A fresh client per request. Its 120-second read timeout matches the longest bound the
        // test gives a write.
        httplib::Client client(target_);
        client.set_read_timeout(std::chrono::seconds(120));
        const httplib::Result answer = client.send(forwarded);
        // If the simulator gives no answer, the result is a bare 502. No loss is counted, and an
        // armed loss stays armed.
        if (!answer) {
            response.status = 502;
            return;
        }
        // This is reached only after the simulator has answered, so the write is already applied
        // when its answer is cut.
        if (lose) {
            {
                const std::lock_guard lock(mutex_);
                // Disarming under the lock makes exactly one answer lost per arm. A retry of the
                // same request is passed on normally.
                losePath_.clear();
            }
            ++lost_;
            // A provider that gives nothing ends the connection once the head has gone.
            response.status = answer->status;
            // At least one byte is declared, so even an empty upstream body leaves the client with
            // an incomplete answer rather than a complete empty one.
            response.set_content_provider(std::max<std::size_t>(answer->body.size(), 1), "application/json",
                                          [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        // In passed-on answers, the simulator's base URL is swapped for the proxy's, so links such
        // as the next page lead back through the proxy. The Content-Type is kept, and JSON is used
        // when there is none.
        std::string body = answer->body;
        replaceAll(body, target_, baseUrl());
        response.status = answer->status;
        const std::string type = answer->get_header_value("Content-Type");
        response.set_content(body, type.empty() ? std::string("application/json") : type);
    }

    // Used both as the client's address and as the text replaced in answer bodies.
    std::string target_;
    httplib::Server server_;
    // Set by bind_to_any_port in the constructor; baseUrl() depends on it.
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string loseMethod_;         // under mutex_
    std::string losePath_;           // under mutex_: none once its answer was lost
    std::string failingReadSuffix_;  // under mutex_
    // Both counters only grow. lost_ also gates the failing reads in serve().
    std::atomic<int> lost_ = 0;
    std::atomic<int> failedReads_ = 0;
};

// Lets queued work and the frames after it run.
void settleTurns()
{
    // Eight rounds, each of which processes Qt events and then runs one turn of the test task
    // support. The count is fixed, so states that need longer are waited for with waitUntil
    // instead.
    for (int turn = 0; turn < 8; ++turn) {
        QApplication::processEvents();
        test::runOneTurn();
    }
}

class UnknownOutcomeEndToEndTest : public ::testing::Test {
protected:
    // Teardown goes in order: the application before the scope it was built over, the scope before
    // the proxy it reaches through, and the proxy before the simulator is stopped. The stop is
    // bounded by a scaled five seconds.
    void TearDown() override
    {
        app_.reset();
        scope_.reset();
        proxy_.reset();
        simulator_.terminate();
        simulator_.waitForFinished(test::scaledMs(std::chrono::seconds(5)));
    }

    // The simulator with `options`, its App Store Connect behind the proxy; the application over
    // both, in `locale`.
    void buildApplication(const QStringList& options, const QString& locale)
    {
        // The program path and seed come from build definitions. A recording is asked for only
        // when FERROLIN_SIMULATOR_RECORD is set.
        simulator_.setProgram(QStringLiteral(FERROLIN_STORE_SIMULATOR));
        QStringList arguments{"--seed", FERROLIN_SIMULATOR_SEED, "--keys-dir", keys_.path()};
        if (const QString record = qEnvironmentVariable("FERROLIN_SIMULATOR_RECORD"); !record.isEmpty()) {
            arguments << "--record" << record;
        }
        simulator_.setArguments(arguments + options);
        simulator_.start();
        ASSERT_TRUE(simulator_.waitForStarted());
        // Standard output is read until the READY line arrives, or until 20 seconds (scaled) pass
        // with no new output. The assert then reports the simulator's standard error.
        QByteArray output;
        while (!output.contains("READY\n") && simulator_.waitForReadyRead(test::scaledMs(std::chrono::seconds(20)))) {
            output += simulator_.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains("READY\n")) << simulator_.readAllStandardError().toStdString();
        // Every KEY=VALUE line is kept in environment_; `equals > 0` skips lines without '=' or
        // starting with it. Only names starting with FERROLIN_ are also exported to this process,
        // where serviceHostsFromEnvironment can read them.
        for (const QByteArray& line : output.split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0) {
                environment_[line.left(equals).toStdString()] = line.mid(equals + 1).toStdString();
                if (line.startsWith("FERROLIN_")) {
                    qputenv(line.left(equals).constData(), line.mid(equals + 1));
                }
            }
        }
        // The proxy is built on the simulator's own address, and then the variable is pointed at
        // the proxy. This must happen before serviceHostsFromEnvironment runs below, or the
        // application would bypass the proxy.
        const std::string appleBase(kAppStoreApiBaseVariable);
        ASSERT_TRUE(environment_.contains(appleBase));
        proxy_ = std::make_unique<AnswerLosingProxy>(environment_.at(appleBase));
        qputenv(appleBase.c_str(), QByteArray::fromStdString(proxy_->baseUrl()));
        // The environment variable wins over the directory compiled in; the directory is created
        // if it is missing.
        screenshots_ = qEnvironmentVariable("FERROLIN_SCREENSHOT_DIR", QStringLiteral(FERROLIN_SCREENSHOT_DIR));
        QDir().mkpath(screenshots_);

        // Set before the application is built, since it reads preferences_ as its store.
        // initialize() runs before setLanguage writes the chosen locale.
        preferences_.setBool(kHasCompletedOnboardingKey, true);
        preferencesService_.initialize();
        // The language the user chose before, as the preferences keep it.
        preferencesService_.setLanguage(locale.toStdString());
        // The settings file and the database below live in the per-test temporary directory, so
        // each run starts empty.
        settings_ = std::make_unique<QSettings>(data_.filePath("settings.ini"), QSettings::IniFormat);
        localization_ = std::make_unique<Localization>(assets_, *settings_);

        // settingsServices_ fills the overrides first, and the assignments that follow replace
        // what they name.
        AppScope::Overrides overrides;
        settingsServices_.give(overrides);
        overrides.hosts = serviceHostsFromEnvironment();
        overrides.database = std::make_shared<LocalDatabase>(data_.filePath("ferrolin.db").toStdString());
        overrides.secureStore = secureStore_;
        overrides.errorLogger = errors_;
        overrides.clipboard = std::make_shared<FakeClipboard>();
        overrides.urlOpener = std::make_shared<FakeUrlOpener>();
        overrides.usageEvents = std::make_shared<RecordingQuentraService>();
        overrides.remoteConfigService = test::offlineRemoteConfig();
        overrides.filePicker = std::make_shared<FakeFilePicker>();
        overrides.saveFileDialog = saveFileDialog_;
        // Aliasing pointers with an empty owner point at fixture members without owning them.
        // TearDown resets scope_ first, so these members outlive every use.
        overrides.preferencesService
            = std::shared_ptr<PreferencesService>(std::shared_ptr<void>(), &preferencesService_);
        overrides.preferencesStore = std::shared_ptr<KeyValueStore>(std::shared_ptr<void>(), &preferences_);
        overrides.progressService = std::shared_ptr<ProgressService>(std::shared_ptr<void>(), &progress_);
        overrides.messageTranslator = localization_->messageTranslator();
        scope_ = std::make_unique<AppScope>(std::move(overrides));
        // The application takes references to fixture members. Automation, the title bar and
        // start-over are inert here; the title bar answers notImplemented.
        app_ = std::make_unique<FerrolinApp>(FerrolinAppDependencies{
            .scope = *scope_,
            .localization = *localization_,
            .preferencesStore = preferences_,
            .lifecycle = lifecycle_,
            .progress = progress_,
            .sleeper = sleeper_,
            .runAutomation = [] {},
            .titleBarSend = [](const QString&, const QString&) { return HostAnswer::notImplemented; },
            .startOver = [] {}});
        // Attaches the toast host to the window with its own sleeper; the returned host is not
        // needed.
        static_cast<void>(AppToastHost::of(app_->window(), toastSleeper_));
        app_->resize(1000, 720);
        app_->show();
        // Waits, within a bound, until the application has taken the locale written to the
        // preferences.
        ASSERT_TRUE(waitUntil([&] { return localization_->locale() == locale; }))
            << localization_->locale().toStdString();
    }

    // Another language chosen, as the language page stores the choice; once the window has
    // switched to it.
    void chooseLanguage(const QString& locale)
    {
        // The change copies the current preferences and alters only the locale code.
        AppPreferencesController::Change change = [chosen = locale.toStdString()](const AppPreferences& current) {
            AppPreferences next = current;
            next.localeCode = chosen;
            return next;
        };
        // The update is stored first, then the window must report the new locale, and the extra
        // turns let the widgets redraw in it.
        waitFor(scope_->appPreferencesProvider().updatePreferences(std::move(change)));
        ASSERT_TRUE(waitUntil([&] { return localization_->locale() == locale; }))
            << localization_->locale().toStdString();
        settleTurns();
    }

    // A text of the translation file of the language on screen with its named arguments put in.
    [[nodiscard]] QString fileText(const std::string& key, const std::map<std::string, std::string>& args) const
    {
        // Each "{name}" in the file's text is replaced by its argument. For example, "{name} x"
        // with name=Maps gives "Maps x". Placeholders with no argument stay as written.
        QString text = fileWord(key);
        for (const auto& [name, value] : args) {
            text.replace(QString::fromStdString("{" + name + "}"), QString::fromStdString(value));
        }
        return text;
    }

    void saveAccounts()
    {
        // The Google service account JSON is stored whole as one token, and its client_email
        // becomes the account identifier.
        QFile googleKey(QString::fromStdString(environment_.at("SIMULATOR_GOOGLE_KEY_FILE")));
        ASSERT_TRUE(googleKey.open(QIODevice::ReadOnly));
        const std::string serviceAccount = googleKey.readAll().toStdString();
        // The ids are fixed, so each run writes the same two connections. Each connection's tokens
        // are saved before the connection itself is upserted.
        const AppConnection google{.id = "3f1c1f7e-0000-4000-8000-000000000001",
                                   .platform = StorePlatform::google,
                                   .label = "Simulator",
                                   .createdAt = clock_.now(),
                                   .connected = true,
                                   .accountIdentifier = parseJson(serviceAccount).at("client_email").get<std::string>(),
                                   .isPrimary = true};
        waitFor(secureStore_->saveConnectionToken(google.id, "service_account_json", StorePlatform::google,
                                                  serviceAccount));
        waitFor(scope_->connectionsProvider().upsert(google));

        QFile appleKey(QString::fromStdString(environment_.at("SIMULATOR_APPLE_KEY_FILE")));
        ASSERT_TRUE(appleKey.open(QIODevice::ReadOnly));
        const AppConnection apple{.id = "3f1c1f7e-0000-4000-8000-000000000002",
                                  .platform = StorePlatform::apple,
                                  .label = "Simulator",
                                  .createdAt = clock_.now(),
                                  .connected = true,
                                  .accountIdentifier = environment_.at("SIMULATOR_APPLE_KEY_ID"),
                                  .isPrimary = true};
        // The Apple connection needs three tokens, saved under these names one by one.
        const std::vector<std::pair<std::string, std::string>> credentials = {
            {"key_id", environment_.at("SIMULATOR_APPLE_KEY_ID")},
            {"issuer_id", environment_.at("SIMULATOR_APPLE_ISSUER_ID")},
            {"private_key", appleKey.readAll().toStdString()},
        };
        for (const auto& [name, value] : credentials) {
            waitFor(secureStore_->saveConnectionToken(apple.id, name, StorePlatform::apple, value));
        }
        waitFor(scope_->connectionsProvider().upsert(apple));
        // Both catalogues are loaded before any product is looked up. A failed refresh reports its
        // first issue.
        for (const StorePlatform platform : {StorePlatform::google, StorePlatform::apple}) {
            const RefreshStatus status
                = waitFor(scope_->pricingEntitiesProvider().refresh(platform), std::chrono::seconds(60));
            ASSERT_TRUE(status.success) << (status.issues.empty() ? "" : status.issues.front().error.message);
        }
    }

    // Matches platform, store product id and base plan; the empty default matches only entities
    // with no base plan.
    [[nodiscard]] PricingEntity product(StorePlatform platform, const std::string& productId,
                                        const std::string& basePlan = "") const
    {
        for (const PricingEntity& entity : *scope_->pricingEntitiesProvider().state().dataOrNull()) {
            if (entity.platform == platform && entity.storeProductId == productId
                && entity.basePlanId.value_or("") == basePlan) {
                return entity;
            }
        }
        // A miss is non-fatal and returns an empty entity; the test checks HasFailure() right
        // after its lookups.
        ADD_FAILURE() << "no product " << productId;
        return {};
    }

    // Builds one updated row with empty price point ids, carrying only the old and new customer
    // prices.
    static TerritoryPricing changedRow(const std::string& region, const std::string& territory,
                                       const std::string& currency, double oldPrice, double newPrice)
    {
        return TerritoryPricing{.countryCode = region,
                                .iso3Code = territory,
                                .currencyCode = currency,
                                .oldPricePoint = ApplePricePoint{.id = {}, .customerPrice = oldPrice},
                                .newPricePoint = ApplePricePoint{.id = {}, .customerPrice = newPrice},
                                .status = PricingStatus::updated};
    }

    // The product written through the application's one writer, as the editor writes it; the
    // operation id of its card and what the write ended in.
    std::pair<std::string, WriteOutcome> write(const PricingEntity& entity, std::vector<TerritoryPricing> rows)
    {
        // The counter makes each write's id distinct even for the same product. For example, the
        // third write gets its product's id followed by "::e2e-3".
        const std::string operationId = priceUpdateOperationId(entity) + "::e2e-" + std::to_string(++writes_);
        // waitFor blocks for up to 120 seconds, which covers the writer's retries of a failing
        // read-back.
        const ProductPriceWriteResult written
            = waitFor(scope_->productPriceWriterProvider().writePrices(
                          {.start = {.entity = entity, .operationId = operationId, .title = entity.name},
                           .rows = std::move(rows),
                           .audit = StoreWriteAuditInput{.strategyLabel = "manual"}}),
                      std::chrono::seconds(120));
        return {operationId, written.outcome};
    }

    // The newest entry that wrote the product.
    [[nodiscard]] std::optional<AuditLogEntry> entryOf(const PricingEntity& entity) const
    {
        // Only the 50 entries loadAuditLogs returns are searched. The first one with a change on
        // the entity's id wins.
        for (const AuditLogEntry& entry : scope_->databaseProvider().loadAuditLogs(50)) {
            if (std::ranges::any_of(entry.changes,
                                    [&](const AuditLogChange& change) { return change.entityId == entity.id; })) {
                return entry;
            }
        }
        return std::nullopt;
    }

    // The dashboard's item of the entry, as the snapshot has it now.
    [[nodiscard]] std::optional<DashboardActionItem> dashboardItem(const std::string& entryId)
    {
        // There is no snapshot until the provider has computed one, so callers poll through
        // waitUntil.
        const DashboardSnapshot* snapshot = scope_->dashboardSnapshotProvider().value().valueOrNull();
        if (snapshot == nullptr) {
            return std::nullopt;
        }
        // auditId is optional, so the id is wrapped to compare.
        const auto found
            = std::ranges::find(snapshot->actionItems, std::optional(entryId), &DashboardActionItem::auditId);
        return found == snapshot->actionItems.end() ? std::nullopt : std::optional(*found);
    }

    // A word of the translation file of the language on screen, read from the file itself.
    [[nodiscard]] QString fileWord(const std::string& key) const
    {
        // The file of the current locale is read on every call, so the words follow a language
        // switch.
        const Json file
            = parseJson(assets_.loadString("assets/translations/" + localization_->locale().toStdString() + ".json"));
        const Json* at = &file;
        std::string rest = key;
        // A flat key that contains dots is tried first.
        if (file.contains(key)) {
            return QString::fromStdString(file.at(key).get<std::string>());
        }
        // Otherwise the key is walked part by part through nested objects. For example, "a.b.c"
        // reads file["a"]["b"]["c"].
        while (!rest.empty()) {
            const std::size_t dot = rest.find('.');
            const std::string part = rest.substr(0, dot);
            if (!at->is_object() || !at->contains(part)) {
                // A missing part is a non-fatal failure and yields an empty string.
                ADD_FAILURE() << "no " << key << " in the translation file";
                return {};
            }
            at = &at->at(part);
            rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
        }
        return QString::fromStdString(at->get<std::string>());
    }

    PricingEditorScreen* openEditor(const PricingEntity& entity)
    {
        // The context is kept in the fixture so it outlives the call that shows the route. Each
        // opening replaces it.
        context_ = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope_,
                                                                 .localization = *localization_,
                                                                 .notifications = notifications_,
                                                                 .navigator = app_->navigator(),
                                                                 .routes = Routes::application()});
        // A missing connection id is passed as an empty string.
        showRoute(app_.get(), *context_, kPricingEditorRoute,
                  {{QStringLiteral("entityId"), QString::fromStdString(entity.id)},
                   {QStringLiteral("connectionId"), QString::fromStdString(entity.connectionId.value_or(""))}});
        // Anything other than the editor on top gives nullptr, and the caller asserts on that.
        auto* editor = qobject_cast<PricingEditorScreen*>(app_->navigator().currentPage());
        if (editor == nullptr) {
            return nullptr;
        }
        // The editor counts as open only once its territory rows exist, that is, once its prices
        // have been read.
        const bool shown = waitUntil([editor] {
            return editor->shown() == PricingEditorScreen::Shown::editor
                && !editor->controller().view().territoryList.rows.empty();
        });
        return shown ? editor : nullptr;
    }

    void screenshot(const QString& step)
    {
        // Pending work and frames run first, so the image shows the current state.
        settleTurns();
        EXPECT_TRUE(app_->grab().save(screenshots_ + "/e2e-unknown-" + step + ".png"));
    }

    // The cards of the operation, in each form the tray may show them in: on a page with no free
    // place for them they wait hidden, with the words they will show.
    [[nodiscard]] std::vector<OperationCard*> cardsOf(const std::string& operationId) const
    {
        // Cards already marked for deletion are destroyed here, so findChildren cannot return
        // them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<OperationCard*> cards;
        // A card may carry several operation ids. It matches if any of them is the one asked for.
        for (OperationCard* card : app_->findChildren<OperationCard*>()) {
            const std::vector<std::string>& ids = card->operationIds();
            if (std::ranges::find(ids, operationId) != ids.end()) {
                cards.push_back(card);
            }
        }
        return cards;
    }

    // What the dashboard page shows; nothing without one.
    [[nodiscard]] QStringList dashboardTexts() const
    {
        const DashboardScreen* dashboard = app_->findChild<DashboardScreen*>();
        return dashboard == nullptr ? QStringList{} : test::shownTexts(*dashboard);
    }

    // The operations listed and the cards built, for a failure's message.
    [[nodiscard]] std::string describeCards() const
    {
        // Completed operations are marked "(ended)" and hidden cards "(hidden)".
        std::string text = "operations:";
        for (const ProgressState& state : progress_.operations()) {
            text += " " + state.id + (state.isCompleted ? " (ended)" : "");
        }
        text += "; cards:";
        for (const OperationCard* card : app_->findChildren<OperationCard*>()) {
            text += " " + card->operationId() + (card->isVisible() ? "" : " (hidden)");
        }
        return text;
    }

    // Polls the condition between rounds of up to 50 ms of event processing, within a scaled
    // deadline.
    template <typename Done>
    static bool waitUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        const QDeadlineTimer deadline(test::scaledBound(limit));
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // Checked once more, so a condition met right at the deadline still counts.
        return done();
    }

    // The simulator is declared first, so it is destroyed last.
    QProcess simulator_;
    QTemporaryDir keys_;
    QTemporaryDir data_;
    QString screenshots_;
    std::map<std::string, std::string> environment_;
    std::unique_ptr<AnswerLosingProxy> proxy_;
    QtResourceAssetBundle assets_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<Localization> localization_;
    InMemoryKeyValueStore preferences_;
    // Declared after preferences_, which it is built from; member order is construction order.
    PreferencesService preferencesService_{preferences_};
    AppLifecycle lifecycle_;
    SystemClock clock_;
    ManualSleeper sleeper_;
    // A sleeper of its own, so advancing the progress service's time moves no other sleeper.
    ManualSleeper progressSleeper_;
    ProgressService progress_{clock_, progressSleeper_};
    std::shared_ptr<InMemorySecureTokenStore> secureStore_ = std::make_shared<InMemorySecureTokenStore>();
    std::shared_ptr<RecordingErrorLogger> errors_ = std::make_shared<RecordingErrorLogger>();
    // Shared with the scope, so the test can read the save requests it records.
    std::shared_ptr<FakeSaveFileDialog> saveFileDialog_ = std::make_shared<FakeSaveFileDialog>();
    test::SettingsServices settingsServices_;
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<FerrolinApp> app_;
    ManualSleeper toastSleeper_;
    // Built from toastSleeper_, which must be declared above it.
    NotificationService notifications_{toastSleeper_};
    std::unique_ptr<ScreenContext> context_;
    // Counts writes, numbering their operation ids.
    int writes_ = 0;
};

// Keys of the translation files, looked up with fileWord in whatever language is on screen.
constexpr const char* kAppliedWord = "feature_ux.audit.status.applied";
constexpr const char* kUnknownWord = "feature_ux.audit.status.outcome_unknown";

TEST_F(UnknownOutcomeEndToEndTest, AnUnknownWriteStaysOnTheDashboardUntilItsProductIsReadThenSettlesAlikeEverywhere)
{
    // The Play writes are lost by the simulator's own --fail options. The App Store write is lost
    // by the proxy.
    const QString google = QStringLiteral("/androidpublisher/v3/applications/com.example.trailnote/");
    // The Google Play write reads its product once before its PATCH; the read-back after the lost
    // answer fails with every retry.
    ASSERT_NO_FATAL_FAILURE(buildApplication({"--fail", "PATCH:" + google + "onetimeproducts/offline_maps=lost",
                                              "--fail", "GET:" + google + "oneTimeProducts/offline_maps=500x3@1"},
                                             QStringLiteral("de-DE")));
    ASSERT_NO_FATAL_FAILURE(saveAccounts());
    // All four products must exist after the refresh.
    const PricingEntity playMaps = product(StorePlatform::google, "offline_maps");
    const PricingEntity appleMaps = product(StorePlatform::apple, "com.example.trailnote.maps");
    const PricingEntity monthly = product(StorePlatform::google, "pro", "monthly");
    const PricingEntity yearly = product(StorePlatform::google, "pro", "yearly");
    // product() only adds non-fatal failures, so a missing product stops the test here.
    ASSERT_FALSE(HasFailure());

    // The two writes whose answers are lost; the stores take both.
    const auto [playOperation, playWritten]
        = write(playMaps, {changedRow("US", "USA", "USD", 2.99, 3.49), changedRow("GB", "GBR", "GBP", 2.49, 2.99)});
    // The PATCH reached the store, but its answer and every read-back failed, so the writer cannot
    // tell what it did.
    EXPECT_EQ(playWritten.kind, WriteOutcomeKind::unknown);
    // Armed only now, so the Play write above went through unchanged. From the loss on, App Store
    // price reads ending in /manualPrices fail.
    proxy_->loseNextAnswer("POST", "/v1/inAppPurchasePriceSchedules", "/manualPrices");
    const auto [appleOperation, appleWritten] = write(appleMaps, {changedRow("US", "USA", "USD", 2.99, 3.49)});
    // Exactly one answer was cut, and at least one read-back was refused, which shows the writer
    // tried to check.
    EXPECT_EQ(proxy_->lostAnswers(), 1);
    EXPECT_GT(proxy_->failedReads(), 0);
    EXPECT_EQ(appleWritten.kind, WriteOutcomeKind::unknown);
    // Reads must pass again before the editor opens this product and reads its prices.
    proxy_->letReadsPass();

    // Six writes of other products, each taken whole.
    for (int i = 0; i < 6; ++i) {
        // Even steps write monthly and odd steps yearly, and i / 2 raises the start every two
        // steps. Monthly goes 4.99→5.49, 5.49→5.99, 5.99→6.49; yearly follows the same steps. Each
        // old price is the one written before.
        const double from = 4.99 + 0.5 * (i / 2);
        const auto [operation, written]
            = write(i % 2 == 0 ? monthly : yearly, {changedRow("US", "USA", "USD", from, from + 0.5)});
        EXPECT_EQ(written.kind, WriteOutcomeKind::allWritten) << i;
    }

    // Looked up after all eight writes; each product's entry must be its own.
    const std::optional<AuditLogEntry> playEntry = entryOf(playMaps);
    const std::optional<AuditLogEntry> appleEntry = entryOf(appleMaps);
    ASSERT_TRUE(playEntry && appleEntry);
    ASSERT_NE(playEntry->id, appleEntry->id);
    // The translator is taken while German is on screen.
    const MessageTranslator translate = localization_->messageTranslator();

    // Some seconds later the cards of the writes taken whole are gone.
    progressSleeper_.advance(std::chrono::seconds(10));
    // The turns let the progress service act on the ten seconds moved on its own sleeper.
    settleTurns();

    // Both outcomes are still on the dashboard, named by their products, in German.
    scope_->dashboardSnapshotProvider().invalidate();
    // The snapshot was dropped above, so the provider rebuilds it from the audit log that now
    // holds both entries.
    const std::vector<std::pair<const AuditLogEntry*, const PricingEntity*>> unknown{{&*playEntry, &playMaps},
                                                                                     {&*appleEntry, &appleMaps}};
    for (const auto& [entry, entity] : unknown) {
        SCOPED_TRACE(entity->name);
        // Each entry is waited for before it is read, since the rebuild is not immediate.
        ASSERT_TRUE(waitUntil([&] { return dashboardItem(entry->id).has_value(); }));
        const DashboardActionItem item = *dashboardItem(entry->id);
        // The title must begin with the product's name and hold the translation file's words with
        // their arguments put in.
        const std::string title = dashboardItemTitle(item, translate);
        EXPECT_TRUE(title.starts_with(entity->name)) << title;
        // The page shows it in German, the words of the translation file.
        const QString words = fileText(item.titleKey, item.localizationArgs);
        EXPECT_TRUE(QString::fromStdString(title).contains(words)) << title << " / " << words.toStdString();
        EXPECT_TRUE(waitUntil([&] { return dashboardTexts().contains(QString::fromStdString(title)); }))
            << dashboardTexts().join('|').toStdString();
        // The stored entry itself still reads as unknown, not only its dashboard item.
        EXPECT_EQ(writeOutcome(*entry).kind, WriteOutcomeKind::unknown);
        // The card says it in the language on screen.
        const std::vector<OperationCard*> cards = cardsOf(entity == &playMaps ? playOperation : appleOperation);
        ASSERT_FALSE(cards.empty()) << describeCards();
        for (const OperationCard* card : cards) {
            const QString shown = test::shownTexts(*card).join('|');
            EXPECT_TRUE(shown.contains(fileWord(kUnknownWord))) << shown.toStdString();
        }
    }
    screenshot("01-dashboard-de");

    // The language changes once on the way: the rest is read in French.
    ASSERT_NO_FATAL_FAILURE(chooseLanguage(QStringLiteral("fr-FR")));
    // After the switch, every card of both operations must use the French file's word, and the
    // German text must be gone.
    for (const std::string& operation : {playOperation, appleOperation}) {
        const std::vector<OperationCard*> cards = cardsOf(operation);
        ASSERT_FALSE(cards.empty()) << describeCards();
        for (const OperationCard* card : cards) {
            const QString shown = test::shownTexts(*card).join('|');
            EXPECT_TRUE(shown.contains(fileWord(kUnknownWord))) << shown.toStdString();
            EXPECT_FALSE(shown.contains(QStringLiteral("unbekannt"))) << shown.toStdString();
        }
    }
    // Matched by the product's name and the French words, not by the title worked out earlier in
    // German.
    for (const auto& [entry, entity] : unknown) {
        const DashboardActionItem item = *dashboardItem(entry->id);
        const QString words = fileText(item.titleKey, item.localizationArgs);
        EXPECT_TRUE(waitUntil([&] {
            return std::ranges::any_of(dashboardTexts(), [&](const QString& text) {
                return text.startsWith(QString::fromStdString(entity->name)) && text.contains(words);
            });
        })) << words.toStdString()
            << " / " << dashboardTexts().join('|').toStdString();
    }
    screenshot("02-dashboard-fr");

    // The Changes page, opened before the products are, lists both outcomes unknown; it is the page
    // the user comes back to. Its rows are drawn from the entries its controller shows.
    scope_->homeNavigationProvider().handle(OpenChanges{});
    // The Changes screen must exist once the navigation has been handled.
    auto* changes = app_->findChild<AuditLogScreen*>();
    ASSERT_NE(changes, nullptr);
    // The controller's view is null while it loads, and then this answers false so the waits keep
    // polling.
    const auto listedAs = [&](const std::string& entryId, WriteOutcomeKind kind) {
        const AuditLogScreenView* view = changes->controller().view().dataOrNull();
        if (view == nullptr) {
            return false;
        }
        return std::ranges::any_of(view->shown, [&](const AuditEntryViewModel& model) {
            return model.entry.id == entryId && writeOutcome(model.entry).kind == kind;
        });
    };
    for (const auto& [entry, entity] : unknown) {
        // Both entries are listed as unknown before either product is opened.
        EXPECT_TRUE(waitUntil([&] { return listedAs(entry->id, WriteOutcomeKind::unknown); })) << entity->name;
    }
    screenshot("03-changes-unknown");

    // Each product in turn: open it, wait for the write to settle, check every surface, then close
    // it.
    for (const auto& [entry, entity] : unknown) {
        SCOPED_TRACE(entity->name);
        const std::string entryId = entry->id;
        const std::string operation = entity == &playMaps ? playOperation : appleOperation;
        // Opening the product reads its prices, which settles the write.
        PricingEditorScreen* editor = openEditor(*entity);
        // openEditor returns only after the prices were read, and that read settles the write.
        ASSERT_NE(editor, nullptr);
        // Settled means the stored entry reads allWritten and every one of its changes has a
        // settledAt.
        const auto settled = [&] {
            for (const AuditLogEntry& stored : scope_->databaseProvider().loadAuditLogs(50)) {
                if (stored.id == entryId) {
                    return writeOutcome(stored).kind == WriteOutcomeKind::allWritten
                        && std::ranges::all_of(stored.changes,
                                               [](const AuditLogChange& line) { return line.settledAt.has_value(); });
                }
            }
            return false;
        };
        // If this never happens, the checks of the card and the item below would mean nothing.
        ASSERT_TRUE(waitUntil(settled));

        // The card: a write settled whole needs nothing more, so its card goes.
        EXPECT_TRUE(waitUntil([&] { return cardsOf(operation).empty(); }));
        // The dashboard: the item goes.
        EXPECT_TRUE(waitUntil([&] { return !dashboardItem(entryId).has_value(); }));

        // The history line of the editor.
        auto* history = editor->findChild<PriceHistorySection*>();
        // The history section lives inside the editor; its front item is the newest line.
        ASSERT_NE(history, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !history->items().empty(); }));
        const AuditHistoryListItem* line = history->items().front();
        // The front item is fetched again on each poll, since the list may be rebuilt while it
        // settles.
        EXPECT_TRUE(waitUntil([&] { return history->items().front()->badge()->label() == fileWord(kAppliedWord); }))
            << line->badge()->label().toStdString();
        EXPECT_EQ(history->items().front()->badge()->tone(), AppStatusTone::success);
        // The 600-pixel vertical margin brings the history into view for the screenshot.
        editor->scrollArea()->ensureWidgetVisible(history, 0, 600);
        screenshot(QStringLiteral("04-settled-history-%1")
                       .arg(entity->platform == StorePlatform::google ? "play" : "app-store"));

        // The entry's sheet.
        QTest::mouseClick(history->items().front()->surface(), Qt::LeftButton);
        // The click above opens the sheet; the sheet is looked for until it appears.
        AuditEntryDetailsSheet* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = app_->findChild<AuditEntryDetailsSheet*>()) != nullptr; }));
        // Settling the shell finishes its opening, so the texts read below are final.
        if (AppDetailSheet* shell = AppDetailSheet::containing(sheet)) {
            shell->settle();
        }
        const QString sheetTexts = test::shownTexts(*sheet).join('|');
        EXPECT_TRUE(sheetTexts.contains(fileWord(kAppliedWord))) << sheetTexts.toStdString();
        EXPECT_FALSE(sheetTexts.contains(fileWord(kUnknownWord))) << sheetTexts.toStdString();
        // Its title is the settled outcome's, in the translation file's words.
        const std::optional<AuditLogEntry> stored = entryOf(*entity);
        ASSERT_TRUE(stored.has_value());
        // The expected title is derived from the stored outcome and the platform, then filled in
        // from the French file.
        const WriteOutcomeWords settledWords = writeOutcomeWords(writeOutcome(*stored), entity->platform);
        const QString settledTitle = fileText(settledWords.title.key, settledWords.title.args);
        EXPECT_TRUE(sheetTexts.contains(settledTitle))
            << settledTitle.toStdString() << " / " << sheetTexts.toStdString();
        // None of the English words of either state may show in the French sheet.
        for (const char* english : {"Applied", "Outcome unknown", "not known"}) {
            EXPECT_FALSE(sheetTexts.contains(QString::fromUtf8(english))) << sheetTexts.toStdString();
        }
        screenshot(QStringLiteral("05-settled-sheet-%1")
                       .arg(entity->platform == StorePlatform::google ? "play" : "app-store"));
        // The sheet is dismissed and must be gone before the editor is popped, so the next product
        // starts from the Changes page.
        if (AppDetailSheet* shell = AppDetailSheet::containing(sheet)) {
            shell->dismiss();
        }
        ASSERT_TRUE(waitUntil([this] { return app_->findChild<AuditEntryDetailsSheet*>() == nullptr; }));
        app_->navigator().pop();
        settleTurns();
    }

    // Back on the Changes page, both entries are listed settled, in French.
    for (const auto& [entry, entity] : unknown) {
        // Back on the Changes page, both rows must now read allWritten.
        EXPECT_TRUE(waitUntil([&] { return listedAs(entry->id, WriteOutcomeKind::allWritten); })) << entity->name;
    }
    screenshot("06-changes-settled");

    // The change-history file: the settled lines carry the state's code, as files do.
    changes->exportButton()->click();
    // The click above triggers the export; the fake dialog records each save, and the newest
    // request holds the file.
    ASSERT_TRUE(waitUntil([&] { return !saveFileDialog_->requests.empty(); }));
    const QString csv = QString::fromStdString(saveFileDialog_->requests.back().bytes);
    // Rows are split on plain newlines and commas, so the Status column is found by its index in
    // the header.
    const QStringList rows = csv.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(rows.isEmpty());
    const QStringList header = rows.front().split(',');
    // The header must name a Status column.
    const qsizetype status = header.indexOf(QStringLiteral("Status"));
    ASSERT_GE(status, 0) << rows.front().toStdString();
    int settledLines = 0;
    for (const PricingEntity* entity : {&playMaps, &appleMaps}) {
        for (const QString& row : rows) {
            // The store product id followed by a comma picks that product's rows; an entity with
            // no id looks for "?".
            if (row.contains(QString::fromStdString(entity->storeProductId.value_or("?")) + ',')) {
                EXPECT_EQ(row.split(',').value(status), QStringLiteral("written")) << row.toStdString();
                ++settledLines;
            }
        }
    }
    // Play wrote two territories and the App Store one, so three rows.
    EXPECT_EQ(settledLines, 3);
    // No trace of the unknown state may remain anywhere in the file.
    EXPECT_FALSE(csv.contains(QStringLiteral("unknown"))) << csv.toStdString();
}

}  // namespace
}  // namespace ferrolin
