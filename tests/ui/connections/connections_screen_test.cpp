#include "ui/connections/connections_screen.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "models/text_limits.h"
#include "services/security/seed_vault.h"
#include "state/connections/connection_form_controller.h"
#include "state/connections_controller.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_test_support.h"
#include "ui/connections/apple_connection_form.h"
#include "ui/connections/connected_account_list.h"
#include "ui/connections/connection_field.h"
#include "ui/connections/google_connection_form.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_toast.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"
#include "utils/localization.h"

namespace ferrolin::connections_test {
namespace {

// The connections page as a pushed route over a scope of fakes with an in-memory credential store.
class ConnectionsScreen : public test::PricingScopeTest {
protected:
    void SetUp() override
    {
        AppScope::Overrides given = overrides();
        given.secureStore = store;
        scope = std::make_unique<AppScope>(std::move(given));
        navigator.setRoot(new QWidget);
        context = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope,
                                                                .localization = texts.localization(),
                                                                .notifications = notifications,
                                                                .navigator = navigator,
                                                                .routes = Routes::application()});
    }
    void TearDown() override { AppOverlayAnswers::reset(); }

    ferrolin::ConnectionsScreen& open(int initialTab = 0, int width = 900)
    {
        screen = new ferrolin::ConnectionsScreen(*context, initialTab, false);
        pushed.emplace(navigator.push(screen));
        navigator.resize(width, 900);
        navigator.show();
        settle();
        return *screen;
    }

    // Lets spawned actions and the reloads they start finish; fakes answer at once, so a bounded
    // number of turns is enough.
    static void settle()
    {
        for (int turn = 0; turn < 20; ++turn) {
            QApplication::processEvents();
            test::runOneTurn();
        }
    }

    AppleConnectionForm& appleForm() { return *dynamic_cast<AppleConnectionForm*>(screen->form()); }

    // The named widgets that show (replaced ones are hidden until they are deleted).
    static int shown(QWidget& root, const char* name)
    {
        int count = 0;
        for (QWidget* widget : root.findChildren<QWidget*>(QString::fromLatin1(name))) {
            count += widget->isHidden() ? 0 : 1;
        }
        return count;
    }

    // The named button that shows.
    static QPushButton* button(QWidget& root, const char* name)
    {
        for (QPushButton* each : root.findChildren<QPushButton*>(QString::fromLatin1(name))) {
            if (!each->isHidden()) {
                return each;
            }
        }
        return nullptr;
    }

    void addAppleAccount(const std::string& label, const std::string& keyId)
    {
        const std::string id = keyId;
        const AppConnection account{.id = id,
                                    .platform = StorePlatform::apple,
                                    .label = label,
                                    .createdAt = DateTime::local(2025, 1, static_cast<int>(keyId.size())),
                                    .connected = true,
                                    .accountIdentifier = keyId,
                                    .isPrimary = false};
        waitFor(scope->connectionsProvider().upsert(account));
    }

    void addGoogleAccount(const std::string& label, const std::string& email, bool primary)
    {
        const AppConnection account{.id = label,
                                    .platform = StorePlatform::google,
                                    .label = label,
                                    .createdAt = DateTime::local(2025, 2, 1),
                                    .connected = true,
                                    .accountIdentifier = email,
                                    .isPrimary = primary};
        store->put("connection.google." + label + ".packages", "com.example.one,com.example.two");
        waitFor(scope->connectionsProvider().upsert(account));
    }

    // The page on a tab with its account search open and, on the App Store tab, a typed key and
    // a label at its maximum length, saved whole as connections_<store>_<width>_<suffix>.png.
    void saveFilledPage(int tab, int width, const QString& suffix)
    {
        open(tab, width);
        screen->form()->accountList()->openSearch();
        if (tab == 0) {
            appleForm().keyIdField()->setText(QStringLiteral("ABC123DEFG"));
            // A label at its maximum length shows the line that says so.
            appleForm().labelField()->setText(QString(kMaxLabelLength, u'W'));
        }
        settle();
        const QString name = QStringLiteral("connections_%1_%2_%3.png")
                                 .arg(tab == 0 ? QStringLiteral("apple") : QStringLiteral("google"))
                                 .arg(width)
                                 .arg(suffix);
        // The whole scrolled page, so nothing below the fold goes unseen.
        QWidget* content = screen->findChild<AppPageScaffold*>()->scrollArea()->widget();
        ASSERT_TRUE(content->grab().save(test::screenshotDirectory().filePath(name)));
        navigator.pop();
        settle();
    }

    std::shared_ptr<InMemorySecureTokenStore> store = std::make_shared<InMemorySecureTokenStore>();
    std::unique_ptr<AppScope> scope;
    test::ShippedTexts texts;
    ManualSleeper sleeper;
    NotificationService notifications{sleeper};
    Navigator navigator;
    std::unique_ptr<ScreenContext> context;
    ferrolin::ConnectionsScreen* screen = nullptr;
    std::optional<QCoro::Task<QVariant>> pushed;
};

TEST_F(ConnectionsScreen, OpensTheAppStoreTabForAnyTabButOne)
{
    for (const int tab : {0, 2, -1}) {
        SCOPED_TRACE(tab);
        EXPECT_EQ(open(tab).selectedTab(), 0);
        navigator.pop();
    }
    EXPECT_EQ(open(1).selectedTab(), 1);
    EXPECT_TRUE(screen->showsTabBar());
}

// The security note names the computer as its platform does: "this Mac" only on macOS.
TEST_F(ConnectionsScreen, TheSecurityNoteNamesThisComputerByItsPlatformsWord)
{
    open();
    auto* notice = navigator.findChild<AppInlineBanner*>(QStringLiteral("connections-security-notice"));
    ASSERT_NE(notice, nullptr);
    QStringList shown;
    for (const QLabel* label : notice->findChildren<QLabel*>()) {
        shown << label->text();
    }
    const Localization& localization = texts.localization();
    EXPECT_TRUE(shown.contains(localization.tr(onThisPlatform(LocalizationKeys::credentialsStoredLocally,
                                                              LocalizationKeys::credentialsStoredLocallyComputer))));
#ifndef __APPLE__
    EXPECT_FALSE(shown.join(QLatin1Char(' ')).contains(QLatin1String("Mac")))
        << shown.join(QLatin1Char('|')).toStdString();
#endif
}

TEST_F(ConnectionsScreen, TheHelpActionOpensTheHelpPage)
{
    const Routes helpOnly({{.name = kHelpRoute,
                            .requiredArguments = {},
                            .build = [](const ScreenContext&, const RouteArguments&) -> QWidget* {
                                auto* page = new QWidget;
                                page->setObjectName(QStringLiteral("help-stand-in"));
                                return page;
                            }}},
                          {});
    context = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope,
                                                            .localization = texts.localization(),
                                                            .notifications = notifications,
                                                            .navigator = navigator,
                                                            .routes = helpOnly});
    open();
    auto* help = screen->findChild<QAbstractButton*>(QStringLiteral("connections-help"));
    ASSERT_NE(help, nullptr);
    help->click();
    settle();
    ASSERT_NE(navigator.currentPage(), nullptr);
    EXPECT_EQ(navigator.currentPage()->objectName(), QStringLiteral("help-stand-in"));
    navigator.pop();
    settle();
}

TEST_F(ConnectionsScreen, PasteAppendsReplacesTheSelectionAndIgnoresAnEmptyClipboard)
{
    open();
    ConnectionField& field = *appleForm().keyIdField();
    auto* input = qobject_cast<QLineEdit*>(field.input());
    ASSERT_NE(input, nullptr);

    field.setText(QStringLiteral("KEY"));
    clipboard->text = "123";
    waitFor(field.pasteClipboard());
    EXPECT_EQ(field.text(), QStringLiteral("KEY123"));

    input->setSelection(0, 3);
    clipboard->text = "ID-";
    waitFor(field.pasteClipboard());
    EXPECT_EQ(field.text(), QStringLiteral("ID-123"));
    EXPECT_EQ(input->cursorPosition(), 3);

    clipboard->text = "";
    waitFor(field.pasteClipboard());
    clipboard->text.reset();
    waitFor(field.pasteClipboard());
    EXPECT_EQ(field.text(), QStringLiteral("ID-123"));
}

TEST_F(ConnectionsScreen, APastedLabelStopsAtItsMaximumLengthAndSaysSo)
{
    open();
    ConnectionField& field = *appleForm().labelField();
    auto* hint = field.findChild<QLabel*>(QStringLiteral("length-limit-hint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->isVisible());

    clipboard->text = std::string(9'000, 'L');
    waitFor(field.pasteClipboard());
    settle();
    EXPECT_EQ(field.text().size(), kMaxLabelLength);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), texts.localization().tr(LocalizationKeys::commonMaxLengthReached));

    field.clear();
    settle();
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(ConnectionsScreen, SavesAnAppStoreAccountFromTypedIdsAndAPickedKeyFile)
{
    open();
    AppleConnectionForm& form = appleForm();
    form.keyIdField()->setText(QStringLiteral(" KEY1 "));
    form.issuerIdField()->setText(QStringLiteral("issuer-1"));
    filePicker->queueFile("AuthKey.p8", "-----PEM 1-----");
    button(form, "connections-load-key-file")->click();
    settle();
    EXPECT_EQ(form.privateKeyField()->text(), QStringLiteral("-----PEM 1-----"));

    button(form, "connections-test-and-save")->click();
    settle();

    const std::vector<AppConnection> listed = form.controller().listedAccounts();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].isPrimary);
    EXPECT_EQ(store->values().at("apple_private_key"), "-----PEM 1-----");
    EXPECT_TRUE(form.keyIdField()->text().isEmpty());
    EXPECT_TRUE(form.privateKeyField()->text().isEmpty());
    EXPECT_EQ(shown(form, "connected-account"), 1);
}

TEST_F(ConnectionsScreen, AKeyFileThatIsNotUtf8LeavesTheInputAsItWas)
{
    open();
    AppleConnectionForm& form = appleForm();
    form.privateKeyField()->setText(QStringLiteral("typed"));
    filePicker->queueFile("AuthKey.p8", "\xFF\xFE-----BEGIN");
    button(form, "connections-load-key-file")->click();
    settle();
    EXPECT_EQ(form.privateKeyField()->text(), QStringLiteral("typed"));
}

TEST_F(ConnectionsScreen, RemovingAnAccountWaitsForTheConfirmation)
{
    addAppleAccount("Studio", "KEY1");
    open();
    AppleConnectionForm& form = appleForm();
    ASSERT_EQ(form.controller().listedAccounts().size(), 1u);

    AppOverlayAnswers::answerNextConfirm(false);
    button(form, "account-disconnect")->click();
    settle();
    EXPECT_EQ(form.controller().listedAccounts().size(), 1u);

    AppOverlayAnswers::answerNextConfirm(true);
    button(form, "account-disconnect")->click();
    settle();
    EXPECT_TRUE(form.controller().listedAccounts().empty());
}

TEST_F(ConnectionsScreen, SearchShowsFromTwoAccountsAndFiltersThem)
{
    addAppleAccount("Studio", "KEY1");
    open();
    ConnectedAccountList& list = *appleForm().accountList();
    EXPECT_TRUE(list.findChild<QWidget*>(QStringLiteral("account-search-open"))->isHidden());

    addAppleAccount("Games", "KEY22");
    settle();
    list.openSearch();
    list.setSearchText(QStringLiteral("  GAM "));
    settle();
    EXPECT_EQ(shown(list, "connected-account"), 1);
    list.setSearchText(QStringLiteral("nothing"));
    settle();
    EXPECT_EQ(shown(list, "accounts-no-match"), 1);
}

// The keychain failing the save after the store accepted the credentials (locked, or none
// running): the toast says what to unlock or install, and every form keeps what was typed for
// the next try.
TEST_F(ConnectionsScreen, AKeychainFailureKeepsWhatWasTypedAndSaysWhatToUnlock)
{
    test::ScopedTheme theme;
    store->failSaves(std::make_exception_ptr(
        KeychainError(KeychainError::Kind::failed, "the Secret Service (org.freedesktop.secrets)",
                      "the keyring that holds the key is locked; unlock it, then try again")));
    const QString toastText = texts.localization().trKey(
        QStringLiteral("connections.action_failed"),
        {{QStringLiteral("error"), texts.localization().trKey(QStringLiteral("errors.keychain_unavailable"))}});
    const QString googleKey = QStringLiteral(R"({"type":"service_account","client_email":"play@p.iam"})");
    for (const test::ThemeCase c : test::kScreenshotThemes) {
        test::applyThemeMode(c.mode);
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(width);
            for (const int tab : {0, 1}) {
                open(tab, width);
                std::vector<std::pair<ConnectionField*, QString>> typed;
                if (tab == 0) {
                    AppleConnectionForm& form = appleForm();
                    typed = {{form.labelField(), QStringLiteral("Studio")},
                             {form.keyIdField(), QStringLiteral("KEY1")},
                             {form.issuerIdField(), QStringLiteral("issuer-1")},
                             {form.privateKeyField(), QStringLiteral("-----PEM 1-----")}};
                } else {
                    auto& form = dynamic_cast<GoogleConnectionForm&>(*screen->form());
                    typed = {{form.labelField(), QStringLiteral("Play")}, {form.keyField(), googleKey}};
                    form.packageField()->setText(QStringLiteral("com.example.one"));
                    button(form, "google-add-package")->click();
                }
                for (const auto& [field, text] : typed) {
                    field->setText(text);
                }
                button(*screen->form(), "connections-test-and-save")->click();
                settle();

                for (const auto& [field, text] : typed) {
                    EXPECT_EQ(field->text(), text);
                }
                if (tab == 1) {
                    EXPECT_EQ(dynamic_cast<GoogleConnectionForm&>(*screen->form()).packages(),
                              std::vector<std::string>{"com.example.one"});
                }
                EXPECT_TRUE(screen->form()->controller().listedAccounts().empty());
                EXPECT_TRUE(store->values().empty());
                const AppToast* toast = navigator.findChild<AppToast*>();
                ASSERT_NE(toast, nullptr);
                EXPECT_EQ(toast->message(), toastText);
                const QString name = QStringLiteral("connections_keychain_failure_%1_%2_%3.png")
                                         .arg(tab == 0 ? QStringLiteral("apple") : QStringLiteral("google"))
                                         .arg(width)
                                         .arg(QLatin1String(c.name));
                ASSERT_TRUE(navigator.grab().save(test::screenshotDirectory().filePath(name)));
                navigator.pop();
                settle();
                sleeper.advance(std::chrono::seconds(10));
                settle();
            }
        }
    }
}

TEST_F(ConnectionsScreen, Screenshots)
{
    test::ScopedTheme theme;
    addAppleAccount("Studio", "KEY1");
    addAppleAccount("Games", "KEY22");
    addGoogleAccount("Play", "play@project.iam.gserviceaccount.com", true);
    addGoogleAccount("Second", "second@project.iam.gserviceaccount.com", false);
    for (const test::ThemeCase c : test::kScreenshotThemes) {
        test::applyThemeMode(c.mode);
        for (const int width : {500, 600, 1300}) {
            for (const int tab : {0, 1}) {
                saveFilledPage(tab, width, QString::fromLatin1(c.name));
            }
        }
    }
}

// A connection test while App Store Connect has not answered yet, and after it refused the key.
TEST_F(ConnectionsScreen, ConnectionTestRunningAndFailedScreenshots)
{
    test::ScopedTheme theme;
    apple->refusedKeys = {"-----PEM refused-----"};
    for (const test::ThemeCase c : test::kScreenshotThemes) {
        test::applyThemeMode(c.mode);
        for (const int width : {500, 1300}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(width));
            open(0, width);
            AppleConnectionForm& form = appleForm();
            form.keyIdField()->setText(QStringLiteral("KEY1"));
            form.issuerIdField()->setText(QStringLiteral("issuer-1"));
            form.privateKeyField()->setText(QStringLiteral("-----PEM refused-----"));
            QObject gate;
            apple->testGate = &gate;
            button(form, "connections-test-and-save")->click();
            settle();
            EXPECT_TRUE(form.controller().busy());
            const QString suffix = QStringLiteral("%1_%2.png").arg(width).arg(QLatin1String(c.name));
            EXPECT_TRUE(navigator.grab().save(
                test::screenshotDirectory().filePath(QStringLiteral("connections_test-running_") + suffix)));
            gate.setObjectName(QStringLiteral("answered"));
            settle();
            EXPECT_FALSE(form.controller().busy());
            EXPECT_TRUE(form.controller().listedAccounts().empty());
            EXPECT_TRUE(navigator.grab().save(
                test::screenshotDirectory().filePath(QStringLiteral("connections_test-failed_") + suffix)));
            navigator.pop();
            sleeper.advance(std::chrono::seconds(10));
            settle();
        }
    }
}

// The page opened in each other language: its tabs, form and account rows in that language,
// right to left in Arabic.
TEST_F(ConnectionsScreen, ScreenshotsInOtherLanguages)
{
    test::ScopedTheme theme;
    addAppleAccount("Studio", "KEY1");
    addAppleAccount("Games", "KEY22");
    addGoogleAccount("Play", "play@project.iam.gserviceaccount.com", true);
    addGoogleAccount("Second", "second@project.iam.gserviceaccount.com", false);
    for (const test::LocaleShot& shot : test::kLocaleShots) {
        const QString locale = QString::fromLatin1(shot.locale);
        SCOPED_TRACE(shot.locale);
        ASSERT_TRUE(texts.setLocale(locale));
        test::applyThemeMode(shot.theme.mode);
        for (const int tab : {0, 1}) {
            saveFilledPage(tab, shot.width, QLatin1String(shot.theme.name) + QLatin1Char('_') + locale);
            EXPECT_EQ(navigator.layoutDirection(),
                      locale == QLatin1String("ar-SA") ? Qt::RightToLeft : Qt::LeftToRight);
        }
    }
    ASSERT_TRUE(texts.setLocale(Localization::fallbackLocale()));
}

}  // namespace
}  // namespace ferrolin::connections_test
