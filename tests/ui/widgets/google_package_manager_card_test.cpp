/*
 * Builds a GooglePackageManagerCard for a fixed Google account over an AppScope whose secure store
 * is an in-memory fake, then checks its layout and behaviour. Tests seed the store before calling
 * build, so the new card reads those names. After a save they read the same store to see what the
 * card wrote. Animations are turned off for each test, so opening or closing the card takes effect
 * within one settle. The collapsed-caption and screenshot tests build a card at several widths and
 * themes and write a PNG of each.
 */
#include "ui/widgets/google_package_manager_card.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <gtest/gtest.h>

#include "app/routes.h"
#include "fakes/in_memory_secure_token_store.h"
#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "state/package_list_model.h"
#include "state/pricing_scope_fixture.h"
#include "state/state_test_support.h"
#include "ui/design_system/accessibility_settings.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/navigator.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/notification_service.h"
#include "ui/screen_context.h"

namespace ferrolin::package_card_test {
namespace {

// One card over a scope of fakes, its motion reduced so that a fold shows at once.
class PackageManagerCard : public test::PricingScopeTest {
protected:
    // The scope is created before the context because the context is built from *scope. Until then
    // the unique_ptr is null.
    void SetUp() override
    {
        // This is a global setting, so TearDown clears it again for the tests that follow.
        AccessibilitySettings::setReduceMotion(true);
        AppScope::Overrides given = overrides();
        // The fixture's own store takes the place of the one overrides() supplies. As a result,
        // store->put before build is what the card loads, and store->values() after a save is what
        // it wrote.
        given.secureStore = store;
        scope = std::make_unique<AppScope>(std::move(given));
        context = std::make_unique<ScreenContext>(ScreenContext{.scope = *scope,
                                                                .localization = texts.localization(),
                                                                .notifications = notifications,
                                                                .navigator = navigator,
                                                                .routes = Routes::application()});
    }
    void TearDown() override { AccessibilitySettings::setReduceMotion(false); }

    // Assigning to card destroys the previous card. A loop that calls build once per width
    // therefore gets a fresh card each time, and that card reads the store as it is at that
    // moment.
    GooglePackageManagerCard& build(int width)
    {
        // The id "acc-1" and the google platform are the two parts of the store key
        // "connection.google.acc-1.packages" that the tests seed and check.
        const AppConnection account{.id = "acc-1",
                                    .platform = StorePlatform::google,
                                    .label = "Play",
                                    .createdAt = DateTime::local(2025, 1, 1),
                                    .connected = true,
                                    .accountIdentifier = std::nullopt,
                                    .isPrimary = true};
        card = std::make_unique<GooglePackageManagerCard>(*context, account);
        card->resize(width, 400);
        card->show();
        // The card is settled at the given width before it is returned, so callers see its
        // laid-out state and not its first frame.
        settle(width);
        return *card;
    }

    void settle(int width)
    {
        // The loop runs a fixed ten rounds rather than waiting on a clock. Each round drains Qt's
        // pending events and then advances the test task runner by one turn.
        for (int turn = 0; turn < 10; ++turn) {
            QApplication::processEvents();
            test::runOneTurn();
        }
        test::settleAtWidth(*card, width);
    }

    // The scope is given a copy of this pointer, so the fixture and the card share one store.
    std::shared_ptr<InMemorySecureTokenStore> store = std::make_shared<InMemorySecureTokenStore>();
    std::unique_ptr<AppScope> scope;
    test::ShippedTexts texts;
    ManualSleeper sleeper;
    // sleeper is declared on the line above, so it is constructed before the NotificationService
    // that is given it.
    NotificationService notifications{sleeper};
    Navigator navigator;
    std::unique_ptr<ScreenContext> context;
    // card is declared last, so it is destroyed first, before the context, scope and store it was
    // built over.
    std::unique_ptr<GooglePackageManagerCard> card;
};

TEST_F(PackageManagerCard, TheAddButtonMovesUnderTheInputBelow560Pixels)
{
    // At 500 pixels the button sits below the input, and at 800 it sits beside it, which brackets
    // the 560-pixel threshold named in the test.
    EXPECT_TRUE(build(500).addButtonBelowInput());
    EXPECT_FALSE(build(800).addButtonBelowInput());
}

TEST_F(PackageManagerCard, TypingAddsNamesOpensTheCardAndOffersTheSave)
{
    GooglePackageManagerCard& shown = build(800);
    EXPECT_FALSE(shown.model().expanded());
    // Semicolons, commas and runs of spaces all act as separators here, giving four names: a.b,
    // c.d, e.f and g.h.
    shown.input()->setText(QStringLiteral("a.b; c.d,e.f  g.h"));
    shown.addTyped();
    settle(800);
    EXPECT_TRUE(shown.model().expanded());
    // A successful add empties the input field.
    EXPECT_TRUE(shown.input()->text().isEmpty());
    EXPECT_EQ(shown.model().packages().size(), 4u);

    // waitFor blocks until the save task has finished, so the store already holds its writes.
    waitFor(shown.save());
    EXPECT_EQ(store->values().at("connection.google.acc-1.packages"), "a.b,c.d,e.f,g.h");
    // The account-scoped key and the plain "google_packages" key receive the same comma-joined
    // list, in the order the names were typed.
    EXPECT_EQ(store->values().at("google_packages"), "a.b,c.d,e.f,g.h");
}

TEST_F(PackageManagerCard, ManyNamesScrollWithTheScrollbarAlwaysShown)
{
    // Six names are seeded before build, so the card shows six rows once it is opened.
    store->put("connection.google.acc-1.packages", "a.one,a.two,a.three,a.four,a.five,a.six");
    GooglePackageManagerCard& shown = build(800);
    shown.toggle();
    settle(800);
    auto* list = shown.findChild<QScrollArea*>(QStringLiteral("package-list"));
    ASSERT_NE(list, nullptr);
    // Even with six rows the list stays 168 pixels tall or less, so the rest is reached by
    // scrolling, and the scrollbar is always visible.
    EXPECT_LE(list->height(), 168);
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// Closed, the card says in a sentence how many names are set up, and in words of its own that
// there is none yet.
TEST_F(PackageManagerCard, TheClosedCardsLineCountsTheNamesOrSaysThereIsNone)
{
    test::ScopedTheme theme;
    const QDir directory = test::screenshotDirectory();
    struct Case {
        const char* stored;
        const char* state;
        QString said;
    };
    // There are three cases. An empty stored value gives the separate "none" caption. One name and
    // two names both use the collapsed caption, with "count" filled in as the string "1" or "2".
    for (const Case& c : {Case{"", "none", texts.localization().tr(LocalizationKeys::connectionsPackagesCaptionNone)},
                          Case{"com.example.one", "one",
                               texts.localization().tr(LocalizationKeys::connectionsPackagesCaptionCollapsed,
                                                       {{QStringLiteral("count"), QStringLiteral("1")}})},
                          Case{"com.example.one,com.example.two", "two",
                               texts.localization().tr(LocalizationKeys::connectionsPackagesCaptionCollapsed,
                                                       {{QStringLiteral("count"), QStringLiteral("2")}})}}) {
        SCOPED_TRACE(c.state);
        // The store is written before each build so that every card in the theme and width loops
        // reads that case's names.
        store->put("connection.google.acc-1.packages", c.stored);
        for (const test::ThemeCase mode : test::kScreenshotThemes) {
            test::applyThemeMode(mode.mode);
            for (const int width : {500, 1400}) {
                GooglePackageManagerCard& shown = build(width);
                const auto* caption = shown.findChild<QLabel*>(QStringLiteral("package-caption"));
                ASSERT_NE(caption, nullptr);
                EXPECT_EQ(caption->text(), c.said);
                // The line says the count; no badge says it again.
                const auto* header = shown.findChild<QWidget*>(QStringLiteral("package-card-header"));
                ASSERT_NE(header, nullptr);
                // No AppStatusBadge is found anywhere inside the header widget.
                EXPECT_TRUE(header->findChildren<AppStatusBadge*>().isEmpty());
                // For example, this gives package_card_collapsed-two_500_ followed by the theme
                // case's name and .png.
                const QString name = QStringLiteral("package_card_collapsed-%1_%2_%3.png")
                                         .arg(QString::fromLatin1(c.state))
                                         .arg(width)
                                         .arg(QString::fromLatin1(mode.name));
                // ASSERT stops the test if the image cannot be written, instead of carrying on to
                // the next combination.
                ASSERT_TRUE(shown.grab().save(directory.filePath(name)));
            }
        }
    }
}

TEST_F(PackageManagerCard, Screenshots)
{
    test::ScopedTheme theme;
    // A name containing a space is stored exactly as written, so the screenshots show how the card
    // draws such an entry next to well-formed ones.
    store->put("connection.google.acc-1.packages", "com.example.one,com.example.two,Bad Name,com.example.three");
    const QDir directory = test::screenshotDirectory();
    for (const test::ThemeCase c : test::kScreenshotThemes) {
        test::applyThemeMode(c.mode);
        for (const int width : {500, 1300}) {
            for (const bool expanded : {false, true}) {
                GooglePackageManagerCard& shown = build(width);
                // Adding a typed name opens the card, as the typing test asserts, so no toggle is
                // needed to capture the expanded state.
                if (expanded) {
                    shown.input()->setText(QStringLiteral("com.example.four"));
                    shown.addTyped();
                    settle(width);
                }
                const QString name = QStringLiteral("package_card_%1_%2_%3.png")
                                         .arg(expanded ? QStringLiteral("expanded") : QStringLiteral("collapsed"))
                                         .arg(width)
                                         .arg(QString::fromLatin1(c.name));
                ASSERT_TRUE(shown.grab().save(directory.filePath(name)));
            }
        }
    }
}

}  // namespace
}  // namespace ferrolin::package_card_test
