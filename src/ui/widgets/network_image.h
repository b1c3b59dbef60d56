#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace ferrolin {

class HttpClient;

// An image from the web, such as an app's icon. It is fetched once, only over https, and shows
// the fallback until it has arrived and whenever anything goes wrong: an address that is not
// https, a transport failure, a status other than 200, a body over kMaxBytes, or bytes that are
// no image. The page hands in one client for all its images, made with AppScope::makeHttpClient().
class NetworkImage : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, loaded, failed };

    static constexpr qsizetype kMaxBytes = 2 * 1024 * 1024;

    // `fallback` is owned from now on; it is shown in the image's place.
    NetworkImage(HttpClient& http, const QString& url, QSize size, QWidget* fallback, QWidget* parent = nullptr);

    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] QWidget* fallback() const { return fallback_; }
    [[nodiscard]] QSize sizeHint() const override { return size_; }

signals:
    void stateChanged(ferrolin::NetworkImage::State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> load(HttpClient& http, QString url);
    void finish(State state);

    QSize size_;
    QWidget* fallback_;
    QPixmap image_;
    State state_ = State::loading;
};

}  // namespace ferrolin
