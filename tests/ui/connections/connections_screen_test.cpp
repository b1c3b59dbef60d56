#include "ui/connections/connections_screen.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTest>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/errors.h"
#include "models/text_limits.h"
#include "services/http/http_error.h"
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
#include "ui/widgets/store_switch.h"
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

    ferrolin::ConnectionsScreen& open(std::optional<int> initialTab = 0, int width = 900)
    {
        screen = new ferrolin::ConnectionsScreen(*context, initialTab, false);
        pushed.emplace(navigator.push(screen));
        navigator.resize(width, 900);
        navigator.show();
        settle();
        return *screen;
    }

    // The page as the route table builds it, with the behaviour every routed page gets (mouse
    // drag-scrolling among it), pushed over the root.
    ferrolin::ConnectionsScreen& openRouted(std::optional<int> initialTab, bool popOnSuccess)
    {
        navigator.resize(900, 900);
        navigator.show();
        RouteArguments arguments{{QStringLiteral("popOnSuccess"), popOnSuccess}};
        if (initialTab) {
            arguments.insert(QStringLiteral("initialTab"), *initialTab);
        }
        showRoute(&navigator, *context, kConnectionsRoute, arguments);
        settle();
        screen = qobject_cast<ferrolin::ConnectionsScreen*>(navigator.currentPage());
        if (screen == nullptr) {
            throw StateError("The connections route opened no connections page.");
        }
        return *screen;
    }

    // Scrolls `target` into the page's view and clicks it with the mouse, as a user would.
    void clickOnPage(QWidget* target)
    {
        screen->findChild<AppPageScaffold*>()->scrollArea()->ensureWidgetVisible(target);
        QApplication::processEvents();
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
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

// Asked for no tab (from the settings), the page opens on the one store a user has connected,
// never asking a user of one store first for the other; a tab asked for is the tab shown, and an
// account that comes later does not switch the form under the user.
TEST_F(ConnectionsScreen, WithoutATabItOpensOnTheOnlyStoreWithAccounts)
{
    EXPECT_EQ(openRouted(std::nullopt, false).selectedTab(), 0);
    addGoogleAccount("Play", "play@p.iam", true);
    settle();
    EXPECT_EQ(screen->selectedTab(), 0);
    navigator.pop();
    settle();

    EXPECT_EQ(openRouted(std::nullopt, false).selectedTab(), 1);
    EXPECT_NE(dynamic_cast<GoogleConnectionForm*>(screen->form()), nullptr);
    navigator.pop();
    settle();
    EXPECT_EQ(openRouted(0, false).selectedTab(), 0);
    navigator.pop();
    settle();

    addAppleAccount("Studio", "KEY1");
    EXPECT_EQ(openRouted(std::nullopt, false).selectedTab(), 0);
    navigator.pop();
    settle();
    waitFor(scope->connectionsProvider().deleteConnection("Play"));
    EXPECT_EQ(openRouted(std::nullopt, false).selectedTab(), 0);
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

// A text field starts on the reading side: in Arabic its caret and what is typed stand at the
// right, an account's Latin name too, and at the left in English, also after a live switch.
TEST_F(ConnectionsScreen, TheSearchFieldsCaretStandsOnTheReadingSideScreenshots)
{
    test::ScopedTheme theme;
    addAppleAccount("Studio", "KEY1");
    addAppleAccount("Games", "KEY22");
    const auto searchField = [this]() -> QLineEdit* {
        return appleForm().accountList()->findChild<QLineEdit*>(QStringLiteral("account-search"));
    };
    const auto caretOnTheRight = [](const QLineEdit& field) {
        return field.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() > field.width() / 2;
    };
    struct Case {
        const char* locale;
        const char* typed;
        int width;
        test::ThemeCase theme;
    };
    std::vector<Case> cases;
    for (const test::ThemeCase& shade : test::kScreenshotThemes) {
        for (const int width : {500, 1300}) {
            cases.push_back({"ar-SA", "", width, shade});
            cases.push_back({"ar-SA", "Gam", width, shade});
        }
    }
    cases.push_back({"en-US", "", 500, test::kScreenshotThemes[0]});
    cases.push_back({"en-US", "Gam", 500, test::kScreenshotThemes[0]});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " '" << c.typed << "' " << c.width << " " << c.theme.name);
        ASSERT_TRUE(texts.setLocale(QString::fromLatin1(c.locale)));
        // The application's style and sheet, as the program runs with them.
        test::applyThemeMode(c.theme.mode);
        open(0, c.width);
        appleForm().accountList()->openSearch();
        settle();
        QLineEdit* search = searchField();
        ASSERT_NE(search, nullptr);
        QTest::keyClicks(search, QString::fromLatin1(c.typed));
        settle();
        const bool rightToLeft = QString::fromLatin1(c.locale) == QStringLiteral("ar-SA");
        EXPECT_EQ(caretOnTheRight(*search), rightToLeft);
        if (rightToLeft && !QString::fromLatin1(c.typed).isEmpty()) {
            EXPECT_TRUE(navigator.grab().save(test::screenshotDirectory().filePath(
                QStringLiteral("connections_search_%1_%2_ar-SA.png").arg(c.width).arg(QLatin1String(c.theme.name)))));
        }
        navigator.pop();
        settle();
    }

    // The language switched while the field shows: it follows the new reading side.
    ASSERT_TRUE(texts.setLocale(QStringLiteral("ar-SA")));
    open(0, 500);
    appleForm().accountList()->openSearch();
    settle();
    ASSERT_TRUE(texts.setLocale(Localization::fallbackLocale()));
    settle();
    ASSERT_NE(searchField(), nullptr);
    EXPECT_FALSE(caretOnTheRight(*searchField()));
    navigator.pop();
    settle();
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

// The store tabs of the routed page, where every list drags with the mouse, clicked back and forth
// with a form open: after typing into the App Store's private key box, after a drag over the tabs
// and from the keyboard. Each switch shows the chosen store's form, and nothing the click was
// still handling goes away under it.
TEST_F(ConnectionsScreen, TheStoreTabsSwitchFormsUnderTheMouseOfARoutedPage)
{
    // Opened on Google Play with an account whose package list, a scrolled area of the form,
    // drags with the mouse too.
    addGoogleAccount("Play", "play@project.iam.gserviceaccount.com", true);
    openRouted(1, true);
    QScrollArea* pageArea = screen->findChild<AppPageScaffold*>()->scrollArea();
    ASSERT_TRUE(QScroller::hasScroller(pageArea->viewport()));
    auto* packages = screen->form()->findChild<QScrollArea*>(QStringLiteral("package-list"));
    ASSERT_NE(packages, nullptr);
    EXPECT_TRUE(QScroller::hasScroller(packages->viewport()));
    auto* stores = screen->findChild<StoreSwitch*>(QStringLiteral("connections-tab-switch"));
    ASSERT_NE(stores, nullptr);
    const auto expectShown = [&](int tab) {
        settle();
        ASSERT_EQ(screen->selectedTab(), tab);
        ConnectionFormView* form = screen->form();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(dynamic_cast<GoogleConnectionForm*>(form) != nullptr, tab == 1);
        EXPECT_EQ(dynamic_cast<AppleConnectionForm*>(form) != nullptr, tab == 0);
        EXPECT_TRUE(form->isVisible());
        // The form it replaced went once control was back in the event loop.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(screen->findChildren<ConnectionFormView*>().size(), 1);
        EXPECT_EQ(stores->platform(), tab == 1 ? StorePlatform::google : StorePlatform::apple);
    };
    expectShown(1);
    clickOnPage(stores->segment(StorePlatform::apple));
    expectShown(0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Typing in the private key box first leaves the focus, and its text box, in the form
        // that the click replaces.
        auto* key = qobject_cast<QPlainTextEdit*>(appleForm().privateKeyField()->input());
        ASSERT_NE(key, nullptr);
        // A text box selects with the mouse rather than dragging the page.
        EXPECT_FALSE(QScroller::hasScroller(key->viewport()));
        clickOnPage(key->viewport());
        EXPECT_TRUE(key->hasFocus());
        QTest::keyClicks(key, QStringLiteral("-----BEGIN PRIVATE KEY-----"));
        EXPECT_EQ(appleForm().privateKeyField()->text(), QStringLiteral("-----BEGIN PRIVATE KEY-----"));

        clickOnPage(stores->segment(StorePlatform::google));
        expectShown(1);
        auto* json
            = qobject_cast<QPlainTextEdit*>(dynamic_cast<GoogleConnectionForm&>(*screen->form()).keyField()->input());
        ASSERT_NE(json, nullptr);
        EXPECT_FALSE(QScroller::hasScroller(json->viewport()));
        clickOnPage(json->viewport());
        QTest::keyClicks(json, QStringLiteral("{}"));

        // A drag that starts on a tab scrolls rather than switching.
        QWidget* dragged = stores->segment(StorePlatform::apple);
        pageArea->ensureWidgetVisible(dragged);
        const QPoint start = dragged->rect().center();
        QTest::mousePress(dragged, Qt::LeftButton, {}, start);
        QTest::mouseMove(dragged, start + QPoint(0, 30));
        QTest::mouseMove(dragged, start + QPoint(0, 60));
        QTest::mouseRelease(dragged, Qt::LeftButton, {}, start + QPoint(0, 60));
        settle();
        EXPECT_EQ(screen->selectedTab(), 1);
        ASSERT_NE(screen->form(), nullptr);
        // A press while the page still glides only stops it, as on a touch screen.
        QScroller::scroller(pageArea->viewport())->stop();

        clickOnPage(stores->segment(StorePlatform::apple));
        expectShown(0);
        // A click on the chosen tab keeps its form.
        ConnectionFormView* before = screen->form();
        clickOnPage(stores->segment(StorePlatform::apple));
        expectShown(0);
        EXPECT_EQ(screen->form(), before);

        // The keyboard: the focused tab switches on the space bar.
        StoreSwitchSegment* forth = stores->segment(StorePlatform::google);
        forth->setFocus();
        QTest::keyClick(forth, Qt::Key_Space);
        expectShown(1);
        StoreSwitchSegment* back = stores->segment(StorePlatform::apple);
        back->setFocus();
        QTest::keyClick(back, Qt::Key_Space);
        expectShown(0);
    }
    navigator.pop();
    settle();
}

// An import clicked with the mouse on the routed page that closes after a success: a file it
// refuses leaves the page and the typed key as they were; an accepted one saves the account and
// closes the page once the click is over.
TEST_F(ConnectionsScreen, AnImportClickedWithTheMouseClosesTheRoutedPageAfterASuccess)
{
    openRouted(0, true);
    const QPointer<ferrolin::ConnectionsScreen> page(screen);
    ConnectionField& key = *appleForm().privateKeyField();
    clickOnPage(qobject_cast<QPlainTextEdit*>(key.input())->viewport());
    QTest::keyClicks(key.input(), QStringLiteral("typed"));

    filePicker->queueFile("accounts.json", "not json");
    clickOnPage(button(*screen, "connections-import-json"));
    settle();
    ASSERT_EQ(navigator.currentPage(), page.data());
    EXPECT_EQ(appleForm().privateKeyField()->text(), QStringLiteral("typed"));
    EXPECT_TRUE(appleForm().controller().listedAccounts().empty());

    filePicker->queueFile("accounts.json",
                          R"([{"label": "Studio", "keyId": "KEY1", "issuerId": "issuer-1", "privateKey": "PEM"}])");
    clickOnPage(button(*screen, "connections-import-json"));
    settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    EXPECT_NE(navigator.currentPage(), page.data());
    const std::vector<AppConnection>* saved = scope->connectionsProvider().state().valueOrNull();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->size(), 1u);
}

// On the routed page, where the page drags with the mouse, a drag across a line input or a text
// box selects its text and leaves the page where it was.
TEST_F(ConnectionsScreen, ADragInATextInputOfARoutedPageSelectsRatherThanScrolls)
{
    openRouted(0, false);
    QScrollArea* pageArea = screen->findChild<AppPageScaffold*>()->scrollArea();
    ASSERT_TRUE(QScroller::hasScroller(pageArea->viewport()));
    AppleConnectionForm& form = appleForm();
    form.keyIdField()->setText(QStringLiteral("ABCDEFGHIJKLMNOP"));
    form.privateKeyField()->setText(QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIGTAgEAMBMGByqGSM49\n"));
    const auto selected = [](QWidget* input) {
        if (auto* line = qobject_cast<QLineEdit*>(input)) {
            return line->selectedText();
        }
        return qobject_cast<QPlainTextEdit*>(input)->textCursor().selectedText();
    };
    for (ConnectionField* field : {form.keyIdField(), form.privateKeyField()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        QWidget* input = field->input();
        auto* box = qobject_cast<QPlainTextEdit*>(input);
        QWidget* target = box != nullptr ? box->viewport() : input;
        pageArea->ensureWidgetVisible(target);
        QApplication::processEvents();
        const int scrolled = pageArea->verticalScrollBar()->value();
        const QPoint start(6, 8);
        QTest::mousePress(target, Qt::LeftButton, {}, start);
        for (const QPoint step : {QPoint(40, 20), QPoint(80, 30), QPoint(120, 40)}) {
            QTest::mouseMove(target, start + step);
        }
        QTest::mouseRelease(target, Qt::LeftButton, {}, start + QPoint(120, 40));
        settle();
        EXPECT_FALSE(selected(input).isEmpty());
        EXPECT_EQ(pageArea->verticalScrollBar()->value(), scrolled);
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

// A connection test while App Store Connect has not answered yet, after it refused the key, and
// one that got no answer at all.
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
            apple->holdConnectionTests();
            button(form, "connections-test-and-save")->click();
            settle();
            EXPECT_TRUE(form.controller().busy());
            const QString suffix = QStringLiteral("%1_%2.png").arg(width).arg(QLatin1String(c.name));
            EXPECT_TRUE(navigator.grab().save(
                test::screenshotDirectory().filePath(QStringLiteral("connections_test-running_") + suffix)));
            apple->answerConnectionTests();
            settle();
            EXPECT_FALSE(form.controller().busy());
            EXPECT_TRUE(form.controller().listedAccounts().empty());
            // The toast says why, not only that it failed.
            const AppToast* refused = navigator.findChild<AppToast*>();
            ASSERT_NE(refused, nullptr);
            EXPECT_EQ(refused->message(), texts.localization().tr(LocalizationKeys::connectionsAppleKeyRefused));
            EXPECT_TRUE(navigator.grab().save(
                test::screenshotDirectory().filePath(QStringLiteral("connections_test-failed_") + suffix)));
            sleeper.advance(std::chrono::seconds(10));
            settle();

            // No answer on the key at all: the cause in words.
            apple->testFailure = std::make_exception_ptr(
                HttpError::connectionFailed("https://api.appstoreconnect.apple.com/v1/apps", "refused"));
            button(form, "connections-test-and-save")->click();
            settle();
            const AppToast* unreachable = navigator.findChild<AppToast*>();
            ASSERT_NE(unreachable, nullptr);
            EXPECT_EQ(unreachable->message(),
                      texts.localization().tr(LocalizationKeys::connectionsTestFailed,
                                              {{QStringLiteral("error"), QStringLiteral("network_unavailable")}}));
            EXPECT_NE(unreachable->message(), texts.localization().tr(LocalizationKeys::connectionFailed));
            EXPECT_TRUE(navigator.grab().save(
                test::screenshotDirectory().filePath(QStringLiteral("connections_test-unreachable_") + suffix)));
            apple->testFailure = nullptr;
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
