/*
 * Drives the pricing editor page with a stored draft of the App Store product, and checks three
 * things: the draft banner, how Ctrl+Z is routed, and the banner's screenshots. Each draft test
 * first opens the page to capture its opening snapshot. It then alters that snapshot, stores it as
 * a draft and opens the page again, so the banner finds the draft. The stored draft stays in
 * draft_, so tests can compare the banner text and the restored override against it. Every user
 * step is followed by settle(), so queued work has run before anything is checked.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "logic/pricing_editor/editor_restore_plan.h"
#include "logic/pricing_editor/editor_snapshot.h"
#include "models/pricing_draft.h"
#include "models/pricing_entity_key.h"
#include "services/progress_service.h"
#include "state/pricing_editor/pricing_editor_controller.h"
#include "ui/pricing_editor/draft_banner.h"
#include "ui/pricing_editor/editor_page_fixture.h"
#include "ui/pricing_editor/pricing_editor_shortcut_scope.h"

namespace ferrolin {
namespace {

// Alias for the fixture's App Store product, which every test in this file edits.
const PricingEntity& kApple = test::kEditorApple;

// The editor page with a stored draft of the App Store product that differs from its opening
// state: FRA overridden under the "nearest" strategy.
class PricingEditorDraftsPageTest : public test::EditorPageTest {
protected:
    // Opens the page once to learn its opening state, then stores the draft and opens it again.
    PricingEditorScreen& openWithDraft(int width)
    {
        // The snapshot comes from the page as it really opened. The draft therefore differs from
        // it only in the strategy and the FRA override set below.
        PricingEditSnapshot snapshot
            = open(kApple, width).controller().captureCurrentEditorSnapshot(kEditorChangeDescription);
        snapshot.strategyKey = "nearest";
        snapshot.overridesByIso3["FRA"] = ApplePricePoint{.id = "fra-2_49", .customerPrice = 2.49};
        // The draft id is "draft::" followed by the entity key. The screenshot test deletes by the
        // same id, so both places must build it the same way.
        const std::string key = pricingEntityKey(kApple);
        draft_ = PricingDraft{.id = "draft::" + key,
                              .entityKey = key,
                              .entityId = kApple.id,
                              .snapshot = snapshot,
                              // Saved an hour ago: the drafts list drops drafts older than 30 days.
                              .updatedAt = scope_->dashboardNowProvider().now().toUtc().addSeconds(-3600)};
        // The first page's navigator is dropped and settled away before the draft is written, so
        // only the page opened afterwards can find the draft.
        navigator_.reset();
        settle();
        database->upsertPricingDraft(*draft_);
        return open(kApple, width);
    }

    // Makes the navigator the active window, so QTest key clicks reach its shortcuts.
    void activate()
    {
        navigator_->activateWindow();
        QApplication::setActiveWindow(navigator_.get());
    }

    // Set by openWithDraft. It stays empty in tests that open the page without a draft.
    std::optional<PricingDraft> draft_;
};

// Discard is made to fail once: the banner must stay with both buttons usable, raise one toast and
// leave the draft stored. Continue then restores FRA's override and leaves nothing to undo.
TEST_F(PricingEditorDraftsPageTest, BannerNamesTheDraftAndStaysWhenItsDeleteFails)
{
    PricingEditorScreen& page = openWithDraft(1300);
    DraftBanner* banner = page.draftBanner();
    ASSERT_NE(banner, nullptr);
    const auto* title = banner->findChild<QLabel*>(QStringLiteral("bannerTitle"));
    const auto* message = banner->findChild<QLabel*>(QStringLiteral("bannerMessage"));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(title->text(), texts_.localization().trText(draftBannerTitle()));
    EXPECT_EQ(message->text(),
              texts_.localization().trText(
                  draftBannerSummary(*draft_, {}, texts_.localization().messageTranslator(), "en-US")));

    // Only the next draft write fails, and that write is the delete that discard starts.
    database->failNextDraftWrites(1);
    banner->discardButton()->click();
    settle();
    ASSERT_EQ(page.draftBanner(), banner);
    EXPECT_TRUE(banner->discardButton()->isEnabled());
    EXPECT_TRUE(banner->continueButton()->isEnabled());
    EXPECT_EQ(toasts().size(), 1);
    // The failed discard kept the draft under its entity key.
    EXPECT_TRUE(database->loadPricingDraft(draft_->entityKey).has_value());

    banner->continueButton()->click();
    settle();
    // Continue consumes the banner, so the page no longer has one.
    EXPECT_EQ(page.draftBanner(), nullptr);
    EXPECT_EQ(page.controller().workingState().manualOverrides.at("FRA"), "fra-2_49");
    // Restoring a draft is not itself a step that undo can revert.
    EXPECT_FALSE(page.shortcutScope()->isEnabled(EditorIntent::undo));
}

// Ctrl+Z in a focused line edit undoes only the typing. On any other widget it undoes the editor's
// last change. While a price update runs, redo is disabled and Ctrl+Shift+Z changes nothing.
TEST_F(PricingEditorDraftsPageTest, CtrlZEditsAFocusedFieldElseUndoesTheEditorAndNothingWhileBlocking)
{
    PricingEditorScreen& page = open(kApple, 1300);
    activate();
    // One editor change, turning preserve off, gives undo something to revert.
    page.controller().setPreserve(false);
    settle();
    ASSERT_TRUE(page.shortcutScope()->isEnabled(EditorIntent::undo));

    QLineEdit* search = page.searchField();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("fr"));
    QTest::keyClick(search, Qt::Key_Z, Qt::ControlModifier);
    settle();
    // The field's own undo removed "fr", and the editor change stayed.
    EXPECT_EQ(search->text(), QString());
    EXPECT_FALSE(page.controller().workingState().preserveCurrentPrices);

    page.reviewButton()->setFocus();
    QTest::keyClick(page.reviewButton(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    // With the focus off the field, the same keys undid the preserve change.
    EXPECT_TRUE(page.controller().workingState().preserveCurrentPrices);
    ASSERT_TRUE(page.shortcutScope()->isEnabled(EditorIntent::redo));

    // An operation whose id names this product's price update blocks the editor's actions.
    scope_->progressServiceProvider().startOperation("price_update_apple_" + kApple.id + "::x", "Updating prices");
    settle();
    EXPECT_FALSE(page.shortcutScope()->isEnabled(EditorIntent::redo));
    QTest::keyClick(page.reviewButton(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    // Redo was refused, so preserve keeps the value that undo gave it.
    EXPECT_TRUE(page.controller().workingState().preserveCurrentPrices);
}

TEST_F(PricingEditorDraftsPageTest, BannerScreenshotsAtTwoWidthsInBothThemes)
{
    test::ScopedTheme restore;
    for (const test::ThemeCase& theme : test::kScreenshotThemes) {
        test::applyThemeMode(theme.mode);
        for (const int width : {500, 700, 1300}) {
            SCOPED_TRACE(width);
            resetScope();
            // Removes the draft stored by the previous pass, so each openWithDraft starts from
            // exactly one draft.
            database->deletePricingDraft("draft::" + pricingEntityKey(kApple));
            PricingEditorScreen& page = openWithDraft(width);
            ASSERT_NE(page.draftBanner(), nullptr);
            savePage("pricing_history", QStringLiteral("banner"), width, theme.name);
        }
    }
}

}  // namespace
}  // namespace ferrolin
