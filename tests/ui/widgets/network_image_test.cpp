/*
 * Tests a NetworkImage, which fetches one image through a fake HTTP client and then leaves the
 * loading state for either loaded or failed. Each case checks whether a request was sent and
 * whether the fallback label is visible. Another test deletes an image while its request is still
 * pending and waits for the fake to deliver the answer. The last test counts calls to one refresh
 * callback from a header button and from F5 and Ctrl+R pressed inside or outside a
 * RefreshShortcutScope.
 */
#include "ui/widgets/network_image.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "fakes/fake_http_client.h"
#include "state/state_test_support.h"
#include "support/png_bytes.h"
#include "support/time_scale.h"
#include "ui/design_system/app_icon_button.h"
#include "ui/design_system/ui_kit_fixture.h"
#include "ui/widgets/refresh_shortcut_scope.h"

namespace ferrolin {
namespace {

// The wait uses EXPECT rather than ASSERT, so on a timeout this still returns the state the image
// is stuck in, and the caller's comparison reports it.
NetworkImage::State settledState(NetworkImage& image)
{
    // The fake answers on a later turn of the event loop (a zero-length timer).
    EXPECT_TRUE(QTest::qWaitFor([&image] { return image.state() != NetworkImage::State::loading; },
                                test::scaledMs(std::chrono::seconds(5))));
    return image.state();
}

// requested records whether the client should have received a request at all. Cases rejected
// before any fetch set it to false.
struct ImageCase {
    const char* name;
    std::string url;
    std::optional<HttpResponse> response;  // none: the request fails in transport
    NetworkImage::State expected;
    bool requested;
};

TEST(PlatformServices, ANetworkImageShowsOnlyAnHttpsImageWithinItsCapAndTheFallbackOnAnyFailure)
{
    // The body is one byte longer than NetworkImage::kMaxBytes, the smallest size that exceeds the
    // cap.
    const std::string oversized(static_cast<std::size_t>(NetworkImage::kMaxBytes) + 1, 'x');
    const std::vector<ImageCase> cases{
        {"https image", "https://is1.example.com/icon.png", HttpResponse{.status = 200, .body = test::pngBytes()},
         NetworkImage::State::loaded, true},
        {"plain http", "http://is1.example.com/icon.png", std::nullopt, NetworkImage::State::failed, false},
        {"local file", "file:///etc/passwd", std::nullopt, NetworkImage::State::failed, false},
        {"not found", "https://is1.example.com/icon.png", HttpResponse{.status = 404, .body = test::pngBytes()},
         NetworkImage::State::failed, true},
        {"too large", "https://is1.example.com/icon.png", HttpResponse{.status = 200, .body = oversized},
         NetworkImage::State::failed, true},
        {"no image", "https://is1.example.com/icon.png", HttpResponse{.status = 200, .body = "<html>"},
         NetworkImage::State::failed, true},
        {"transport failure", "https://is1.example.com/icon.png", std::nullopt, NetworkImage::State::failed, true},
    };
    for (const ImageCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        FakeHttpClient http;
        // A case with a response enqueues it. A case with no response that still expects a request
        // enqueues a connection error. Cases expected to make no request enqueue nothing.
        if (entry.response) {
            http.enqueue(*entry.response);
        } else if (entry.requested) {
            http.enqueueError(HttpError(HttpError::Kind::connection, "connection refused"));
        }
        auto* fallback = new QLabel(QStringLiteral("A"));
        NetworkImage image(http, QString::fromStdString(entry.url), QSize(32, 32), fallback);
        image.show();
        EXPECT_EQ(settledState(image), entry.expected);
        EXPECT_EQ(http.requests().size(), entry.requested ? 1U : 0U);
        // The fallback label is visible in every outcome except loaded.
        EXPECT_EQ(fallback->isVisible(), entry.expected != NetworkImage::State::loaded);
    }
}

TEST(PlatformServices, AnImageWhosePageClosedWhileLoadingTouchesNothing)
{
    FakeHttpClient http;
    http.enqueue(HttpResponse{.status = 200, .body = test::pngBytes()});
    auto* image = new NetworkImage(http, QStringLiteral("https://is1.example.com/icon.png"), QSize(32, 32), nullptr);
    // The image is deleted at once, while its single request is still waiting for the fake's
    // answer.
    delete image;
    // The answer arrives after the image is gone and is dropped.
    EXPECT_TRUE(QTest::qWaitFor([&http] { return http.inFlight() == 0; }, test::scaledMs(std::chrono::seconds(5))));
    // Exactly one request was sent before the image was deleted.
    EXPECT_EQ(http.requests().size(), 1U);
}

TEST(PlatformServices, RefreshRunsFromTheHeaderButtonF5AndCtrlRInsideItsPageOnly)
{
    const test::ShippedTexts texts;
    int refreshes = 0;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    // F5 and Ctrl+R typed inside the scope's field call the same counter that the button does.
    auto* scope = new RefreshShortcutScope([&refreshes] { ++refreshes; }, field);
    auto* outside = new QLineEdit;
    layout->addWidget(scope);
    layout->addWidget(outside);
    window.show();
    // Keyboard focus and key clicks are sent only once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::unique_ptr<AppIconButton> button(refreshButton(texts.localization(), [&refreshes] { ++refreshes; }));
    EXPECT_EQ(button->toolTip(), texts.localization().tr(LocalizationKeys::commonRefresh));
    button->click();
    // The button is clicked first, which counts as the first refresh.
    EXPECT_EQ(refreshes, 1);

    window.activateWindow();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_F5);
    QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);
    // F5 and Ctrl+R inside the scope add one each, so the count goes from 1 to 3.
    EXPECT_EQ(refreshes, 3);

    outside->setFocus();
    QTest::keyClick(outside, Qt::Key_F5);
    // F5 in a field outside the scope leaves the count at 3.
    EXPECT_EQ(refreshes, 3);
}

}  // namespace
}  // namespace ferrolin
