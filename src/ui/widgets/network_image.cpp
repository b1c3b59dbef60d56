/*
 * Fetches one image over https in a coroutine started by the constructor, decodes it and paints it
 * centred at a fixed size. The fallback becomes a child covering the whole widget and is hidden
 * only once the image has loaded. The state starts as loading, and finish() moves it to loaded or
 * failed, sets the fallback's visibility, repaints and emits stateChanged. An address rejected up
 * front sets failed directly, with no signal and no request.
 */
#include "ui/widgets/network_image.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QUrl>
#include <chrono>

#include "services/http/http_client.h"
#include "services/support/task_helpers.h"

namespace ferrolin {

namespace {

constexpr std::chrono::milliseconds kImageTimeout{15000};

// Strict parsing rejects a malformed address instead of repairing it, and the host test fails
// "https:foo", whose scheme matches but which names no host.
bool isHttpsImageUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty();
}

}  // namespace

NetworkImage::NetworkImage(HttpClient& http, const QString& url, QSize size, QWidget* fallback, QWidget* parent)
    : QWidget(parent)
    , size_(size)
    , fallback_(fallback)
{
    setFixedSize(size);
    if (fallback_ != nullptr) {
        fallback_->setParent(this);
        fallback_->setGeometry(rect());
    }
    if (!isHttpsImageUrl(url)) {
        state_ = State::failed;
        return;
    }
    spawn(this, load(http, url), "NetworkImage");
}

QCoro::Task<> NetworkImage::load(HttpClient& http, QString url)
{
    // The widget can be deleted while the request is pending, so the guard is checked after the
    // await and before any member is touched.
    const QPointer<NetworkImage> self(this);
    // A named value, not a braced temporary: GCC 12 destroys a temporary aggregate argument of an
    // awaited call twice.
    HttpRequest request;
    request.url = url.toStdString();
    request.timeout = kImageTimeout;
    HttpResponse response;
    try {
        response = co_await http.send(std::move(request));
    } catch (const std::exception&) {
        if (self) {
            self->finish(State::failed);
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    QImage decoded;
    // The size test runs on a body that has already arrived in full: a larger one is downloaded
    // but never decoded. A status other than 200 leaves the image null, which ends in failed.
    if (response.status == 200 && std::ssize(response.body) <= kMaxBytes) {
        decoded.loadFromData(QByteArray::fromStdString(response.body));
    }
    if (decoded.isNull()) {
        finish(State::failed);
        co_return;
    }
    image_ = QPixmap::fromImage(std::move(decoded));
    finish(State::loaded);
}

void NetworkImage::finish(State state)
{
    state_ = state;
    if (fallback_ != nullptr) {
        fallback_->setVisible(state != State::loaded);
    }
    update();
    emit stateChanged(state);
}

void NetworkImage::paintEvent(QPaintEvent*)
{
    if (state_ != State::loaded) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Example: a 200×100 image in a 64×64 widget scales to 64×32 and is drawn at y = 16, with
    // equal bands above and below.
    const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.drawPixmap(target, image_);
}

void NetworkImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (fallback_ != nullptr) {
        fallback_->setGeometry(rect());
    }
}

}  // namespace ferrolin
