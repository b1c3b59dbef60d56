/*
 * Screenshot tests that render the kit gallery, and a page scaffold with its overlays, in each
 * screenshot theme at a compact width of 500 and a wide width of 1300. Each test saves the grabbed
 * PNG into the screenshot directory, then reads the file back and checks its size. The first test
 * also checks the gallery's corner colour and repeats the wide light shot in every shipped locale.
 * The second test opens a dialog or a sheet, dismisses it with Escape and checks what the awaited
 * task returns.
 */
#include "ui/kit_gallery/kit_gallery.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "fakes/manual_sleeper.h"
#include "fakes/task_test_support.h"
#include "foundation/clock.h"
#include "services/progress_service.h"
#include "ui/design_system/accessibility_settings.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/app_kit_widgets.h"
#include "ui/design_system/app_overlay_host.h"
#include "ui/design_system/app_page.h"
#include "ui/design_system/app_sections.h"
#include "ui/design_system/app_theme.h"
#include "ui/design_system/background_operations_overlay.h"
#include "ui/design_system/screenshot_support.h"
#include "ui/design_system/ui_kit_fixture.h"

namespace ferrolin {
namespace {

using test::applyThemeMode;
using test::kScreenshotThemes;
using test::ScopedTheme;
using test::settleAtWidth;
using test::ThemeCase;

TEST(KitGallery, RendersBothThemesAtCompactAndWideWidths)
{
    // Declared first so that the localization it provides outlives every gallery built in the
    // lambda below.
    test::ShippedTexts texts;
    ScopedTheme restore;
    const QDir directory(QStringLiteral(FERROLIN_SCREENSHOT_DIR));
    ASSERT_TRUE(directory.mkpath(QStringLiteral(".")));
    AppTheme& theme = AppTheme::instance();
    // Builds a new gallery for each shot, so the picture uses the theme and locale set just before
    // the call. The gallery is destroyed when the call returns. An ASSERT failure inside the
    // lambda returns only from the lambda, and the loop goes on to the next shot.
    const auto shoot = [&](const QString& name, int width) {
        KitGallery gallery(texts.localization());
        gallery.show();
        settleAtWidth(gallery, width);
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();  // a calm picture: no focus ring on whatever came first
        }
        const QString file = directory.filePath(QStringLiteral("kit_gallery_%1_%2.png").arg(name).arg(width));

        // The file is read back from disk below, so the checks apply to the PNG as written rather
        // than to the in-memory pixmap.
        ASSERT_TRUE(gallery.grab().save(file));

        const QImage image = QImageReader(file).read();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), width);
        EXPECT_GT(image.height(), 600);
        // Pixel (2, 2) must equal the active theme's background, which catches a shot that still
        // shows the previous theme's colours.
        EXPECT_EQ(image.pixelColor(2, 2), theme.appColors().background);
    };
    // Each theme is shot at both widths, giving two files per theme, named for example
    // kit_gallery_<theme>_500.png.
    for (const ThemeCase c : kScreenshotThemes) {
        applyThemeMode(c.mode);
        for (int width : {500, 1300}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(width));
            shoot(QString::fromLatin1(c.name), width);
        }
    }
    // Wide and light in each other language shipped so far.
    applyThemeMode(ThemeMode::light);
    // Locales without a shipped translation are skipped, so only languages that exist get a
    // picture.
    for (const QString& locale : test::kScreenshotLocales) {
        if (!test::shipsTranslation(locale)) {
            continue;
        }
        SCOPED_TRACE(locale.toStdString());
        // The locale is switched on the shared texts before the gallery is built, so the kit's own
        // tooltips and states appear in that language.
        ASSERT_TRUE(texts.setLocale(locale));
        shoot(locale + QStringLiteral("_light"), 1300);
    }
}

// A page in its frame with a sheet open over it and background operations in the corner: the
// overlays as a user meets them.
TEST(KitGallery, RendersAPageWithItsOverlays)
{
    test::ShippedTexts texts;
    ScopedTheme restore;
    AccessibilitySettings::setReduceMotion(true);  // the sheet at rest, the skeleton still
    const QDir directory(QStringLiteral(FERROLIN_SCREENSHOT_DIR));
    ASSERT_TRUE(directory.mkpath(QStringLiteral(".")));
    for (const ThemeCase c : kScreenshotThemes) {
        applyThemeMode(c.mode);
        for (int width : {500, 1300}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(width));
            // A fixed clock and a manual sleeper give the progress service stable input. Because
            // they are declared before the page, the page and the operations overlay are destroyed
            // before the service they use.
            FixedClock clock(DateTime::utc(2024, 5, 1));
            ManualSleeper sleeper;
            ProgressService progress(clock, sleeper);
            auto* body = new QWidget;
            auto* column = new QVBoxLayout(body);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(16);
            column->addWidget(new AppInlineBanner(QStringLiteral("Some countries failed"),
                                                  QStringLiteral("France could not be fetched."),
                                                  AppStatusTone::warning));
            column->addWidget(new AppSkeleton(QStringLiteral("Loading"), 4));
            auto* header = new AppPageHeader(
                {.title = QStringLiteral("Changes"),
                 .description = QStringLiteral("Every recorded price change"),
                 .actions = {appButton(QStringLiteral("Export"), AppButtonVariant::outline, [] {})}},
                texts.localization());
            auto* bar = new AppStickyActionBar(
                {.primaryAction = appButton(QStringLiteral("Apply"), AppButtonVariant::primary, [] {}),
                 .secondaryActions = {appButton(QStringLiteral("Preview"), AppButtonVariant::outline, [] {})}});
            AppPageScaffold page({.body = body, .header = header, .stickyActionBar = bar});
            page.resize(width, 800);
            page.show();
            BackgroundOperationsOverlay operations(&page, progress, texts.localization());
            // Starting the four-step operation and then advancing it to step 1 gives the corner
            // overlay a part-done state to show.
            progress.startOperation("sync", "Syncing the catalogue", {.totalSteps = 4, .isForeground = false});
            progress.updateProgress("sync", 1, {.currentStepDescription = "App Store"});
            // The wide page shows the dialog (the cards stay in view beside it), the compact one
            // the sheet from the bottom.
            const bool wide = width > 600;
            // Each task is kept in an optional so it can be awaited after the screenshot and the
            // Escape key press.
            std::optional<QCoro::Task<bool>> dialog;
            std::optional<QCoro::Task<std::optional<QVariant>>> sheet;
            if (wide) {
                dialog = showAppConfirmDialog(&page, QStringLiteral("Delete this draft?"),
                                              QStringLiteral("The typed prices of this product are lost."),
                                              QStringLiteral("Delete"), QStringLiteral("Keep"));
            } else {
                sheet = showAppDetailSheet(
                    &page, QStringLiteral("Price change"), QStringLiteral("12 territories"), [](AppDetailSheet&) {
                        return styledLabel(QStringLiteral("FRA  4.99 → 5.49"), AppTheme::instance().appNumeric());
                    });
            }
            // Lets the page, the sheet or dialog, and the operations overlay lay out and paint
            // before the grab.
            QApplication::processEvents();
            const QString file = directory.filePath(QStringLiteral("kit_overlays_%1_%2.png").arg(c.name).arg(width));
            ASSERT_TRUE(page.grab().save(file));
            EXPECT_EQ(QImageReader(file).read().width(), width);
            // Escape on the modal barrier dismisses whichever overlay is open. The dialog then
            // resolves to false and the sheet to nullopt.
            QTest::keyClick(page.findChild<AppModalBarrier*>(), Qt::Key_Escape);
            if (wide) {
                EXPECT_FALSE(waitFor(std::move(*dialog)));
            } else {
                EXPECT_EQ(waitFor(std::move(*sheet)), std::nullopt);
            }
        }
    }
    // Turns reduce motion back off for tests that run later in the same process.
    AccessibilitySettings::setReduceMotion(false);
}

}  // namespace
}  // namespace ferrolin
