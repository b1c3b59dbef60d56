/*
 * Tests the PricePointsBanner placed on a page and bound to the scope's
 * PricePointLaddersController. The fixture makes the shipped App Store ladders cover only the
 * United States, and makes a read of an account return the pricing fixtures' ladders. Tests
 * connect accounts with upsert and settle after every change. They then check the banner's title,
 * message, tone and read button, whether it shows, and the per-territory progress of a read.
 */
#include "ui/widgets/price_points_banner.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/task_test_support.h"
#include "state/connections_controller.h"
#include "state/price_points/price_point_ladders_controller.h"
#include "state/pricing_scope_fixture.h"
#include "support/core_test_support.h"
#include "ui/design_system/app_feedback.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/widgets/price_points_test_support.h"
#include "utils/localization.h"

namespace ferrolin {
namespace {

// The banner alone on a page, over the shipped ladders (the United States only) and a data folder
// that read ladders go to.
class PricePointsBannerTest : public test::PricingScopeTest {
protected:
    // The fake App Store returns accountLadders when read. The ladder assets are wrapped in
    // ShippedLaddersBundle, and ladders that are read go to a data folder inside the temporary
    // directory.
    void SetUp() override
    {
        apple->pricePointLadders = test::accountLadders();
        AppScope::Overrides given = overrides();
        given.assets = std::make_shared<test::ShippedLaddersBundle>(assets);
        given.ladderFolder = folder_.path() / "data";
        scope_ = std::make_unique<AppScope>(given);
        page_ = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(page_.get());
        // banner_ is a raw pointer whose widget has page_ as its parent, so it lives exactly as
        // long as the page.
        banner_ = new PricePointsBanner(ladders(), texts_.localization(), page_.get());
        column->addWidget(banner_);
        // The stretch below the banner keeps it at the top of the 720 by 400 page.
        column->addStretch(1);
        page_->resize(720, 400);
        page_->show();
        settle();
    }

    void TearDown() override
    {
        // The page, and with it the banner, is destroyed before the members declared earlier, such
        // as scope_, are torn down. settle then runs any deletions that were deferred.
        page_.reset();
        settle();
    }

    static void settle()
    {
        for (int turn = 0; turn < 10; ++turn) {
            QApplication::processEvents();
            // processEvents does not deliver DeferredDelete events, so they are sent explicitly.
            // This way, widgets released with deleteLater are really gone after settle.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    PricePointLaddersController& ladders() { return scope_->pricePointLaddersProvider(); }

    void connectAccount()
    {
        // An App Store account with id "a1" is added, and the test waits for the upsert task to
        // finish.
        waitFor(scope_->connectionsProvider().upsert(test::appStoreAccount("a1", "Acme")));
        settle();
    }

    // The banner counts as shown only when it is visible within the page and has a banner widget.
    [[nodiscard]] bool shown() const { return banner_->isVisibleTo(page_.get()) && banner_->banner() != nullptr; }

    [[nodiscard]] QString message() const
    {
        return banner_->banner()->findChild<QLabel*>(QStringLiteral("bannerMessage"))->text();
    }

    [[nodiscard]] QString tr(LocalizationKeys key, const Localization::NamedArgs& args = {}) const
    {
        return texts_.localization().tr(key, args);
    }

    const test::TemporaryDirectory folder_;
    std::unique_ptr<AppScope> scope_;
    test::ShippedTexts texts_;
    std::unique_ptr<QWidget> page_;
    PricePointsBanner* banner_ = nullptr;
};

TEST_F(PricePointsBannerTest, ShowsWhileOnlyTheUnitedStatesIsPricedAndOffersTheReadOnceAnAccountIsConnected)
{
    ASSERT_TRUE(shown());
    EXPECT_EQ(banner_->banner()->findChild<QLabel*>(QStringLiteral("bannerTitle"))->text(),
              tr(LocalizationKeys::pricePointsBannerTitle));
    EXPECT_EQ(message(), tr(LocalizationKeys::pricePointsBannerNoAccount));
    // Without an account there is nothing to read, so no read button is offered.
    EXPECT_EQ(banner_->readButton(), nullptr);

    connectAccount();
    ASSERT_TRUE(shown());
    EXPECT_EQ(message(), tr(LocalizationKeys::pricePointsBannerWithAccount));
    ASSERT_NE(banner_->readButton(), nullptr);
    EXPECT_EQ(banner_->readButton()->text(), tr(LocalizationKeys::pricePointsBannerReadNow));
    // Connecting an account does not start a read by itself; ladderReadConnections stays empty.
    EXPECT_TRUE(apple->ladderReadConnections.empty()) << "nothing is read before the user asks";

    // A page of Google Play prices has no App Store ladder to speak of.
    banner_->setAppliesToPage(false);
    // Settling lets the banner hide for a page it does not apply to, and show again once it
    // applies.
    settle();
    EXPECT_FALSE(banner_->isVisibleTo(page_.get()));
    banner_->setAppliesToPage(true);
    settle();
    EXPECT_TRUE(shown());
    EXPECT_NE(banner_->readButton(), nullptr);
}

TEST_F(PricePointsBannerTest, WithOnlyGooglePlayConnectedItIsANoteThatAsksForNoAppStoreAccount)
{
    // Only a Google Play account is connected, so the banner becomes an info note with its own
    // title and message, and no read button.
    waitFor(scope_->connectionsProvider().upsert(test::googlePlayAccount("g1", "Play")));
    settle();
    ASSERT_TRUE(shown());
    EXPECT_EQ(banner_->banner()->findChild<QLabel*>(QStringLiteral("bannerTitle"))->text(),
              tr(LocalizationKeys::pricePointsBannerGoogleOnlyTitle));
    EXPECT_EQ(message(), tr(LocalizationKeys::pricePointsBannerGoogleOnly));
    EXPECT_EQ(banner_->banner()->tone(), AppStatusTone::info);
    EXPECT_EQ(banner_->readButton(), nullptr);

    // An App Store account joins: the banner is about reading its points again.
    connectAccount();
    EXPECT_EQ(message(), tr(LocalizationKeys::pricePointsBannerWithAccount));
    // Once an App Store account is present, the tone changes from info to warning and the read
    // button appears.
    EXPECT_EQ(banner_->banner()->tone(), AppStatusTone::warning);
    EXPECT_NE(banner_->readButton(), nullptr);
}

TEST_F(PricePointsBannerTest, ItsButtonReadsEveryTerritoryFollowingTheReadAndTheBannerGoesOnceTheyArePriced)
{
    connectAccount();
    ASSERT_NE(banner_->readButton(), nullptr);
    // What the banner says at each step of the read, seen after the banner has followed it.
    std::vector<QString> steps;
    // The page is the connection's context object, so the lambda is disconnected when the page is
    // destroyed. steps records the message only for changes that occur while a read is running.
    QObject::connect(&ladders(), &Observable::changed, page_.get(), [this, &steps] {
        if (ladders().status().reading) {
            EXPECT_EQ(banner_->readButton(), nullptr) << "no second read while one runs";
            steps.push_back(message());
        }
    });
    QTest::mouseClick(banner_->readButton(), Qt::LeftButton);
    settle();

    // Exactly one read is made, for the connected account "a1".
    EXPECT_EQ(apple->ladderReadConnections, std::vector<std::string>{"a1"});
    // The fixtures' territory list has ten territories.
    ASSERT_EQ(steps.size(), 11U);
    const auto reading = [this](int done) {
        return tr(LocalizationKeys::pricePointsBannerReading,
                  {{QStringLiteral("done"), QString::number(done)}, {QStringLiteral("total"), QStringLiteral("10")}});
    };
    EXPECT_EQ(steps.front(), reading(0));
    EXPECT_EQ(steps.back(), reading(10));
    // After the read, more than the United States is priced, so the banner hides and releases its
    // banner widget.
    EXPECT_FALSE(ladders().status().onlyUnitedStates);
    EXPECT_FALSE(banner_->isVisibleTo(page_.get()));
    EXPECT_EQ(banner_->banner(), nullptr);
}

TEST_F(PricePointsBannerTest, ALanguageSwitchSaysItAgainInTheNewLanguage)
{
    connectAccount();
    const QString english = message();
    // Switching to de-DE and then settling lets the banner rebuild its message and button text
    // from the new locale.
    ASSERT_TRUE(texts_.setLocale(QStringLiteral("de-DE")));
    settle();
    ASSERT_TRUE(shown());
    EXPECT_EQ(message(), tr(LocalizationKeys::pricePointsBannerWithAccount));
    // The new message must actually differ from the English one captured before the switch.
    EXPECT_NE(message(), english);
    EXPECT_EQ(banner_->readButton()->text(), tr(LocalizationKeys::pricePointsBannerReadNow));
}

}  // namespace
}  // namespace ferrolin
