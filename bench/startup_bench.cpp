// Time from the program's start to the root view's first frame, offscreen, with the hosts of the
// maker's service and of the remote configuration (a) refusing connections and (b) taking them
// and never answering (a stalled proxy, a captive portal). Each start runs in a fresh process
// with an empty data folder; the figures are the median of the runs.
//
//   startup_bench [runs]            both cases, a table
//   startup_bench --child <base>    one start against <base>; prints "<ms> <rss kB>"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/ferrolin_application.h"
#include "app/startup.h"
#include "runner/application_setup.h"
#include "runner/binary_messenger.h"
#include "runner/main_window.h"
#include "runner/runner_app_host.h"
#include "services/service_hosts.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QElapsedTimer& sinceStart()
{
    static QElapsedTimer timer;
    return timer;
}

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toLong();
        }
    }
    return -1;
}

// Ends the process at the first frame the root view paints.
class FirstFrame : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            const qint64 elapsed = sinceStart().elapsed();
            // After the paint: what a user sees first is measured, not the event's dispatch.
            QTimer::singleShot(0, [elapsed] {
                std::printf("%lld %ld\n", static_cast<long long>(elapsed), residentKilobytes());
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

class MeasuredHost : public ferrolin::AppHost {
public:
    MeasuredHost(ferrolin::MainWindow& window, ferrolin::BinaryMessenger& messenger)
        : inner_(window, messenger)
    { }

    ferrolin::HostAnswer invokeMethod(const QString& channel, const QString& method, const QString& argument) override
    {
        return inner_.invokeMethod(channel, method, argument);
    }
    std::unique_ptr<ferrolin::SoftwareUpdater> createSoftwareUpdater() override
    {
        return inner_.createSoftwareUpdater();
    }
    void showRootView(QWidget* view) override
    {
        view->installEventFilter(&firstFrame_);
        inner_.showRootView(view);
    }

private:
    ferrolin::RunnerAppHost inner_;
    FirstFrame firstFrame_;
};

int runChild(int argc, char** argv, const std::string& base)
{
    sinceStart().start();
    for (const char* name : {"FERROLIN_QUENTRA_API_BASE", "FERROLIN_REMOTE_CONFIG_BASE", "FERROLIN_RATES_API_BASE",
                             "FERROLIN_APPSTORE_API_BASE", "FERROLIN_APPSTORE_LOOKUP_BASE"}) {
        setenv(name, base.c_str(), 1);
    }
    const ferrolin::ServiceHosts hosts = ferrolin::serviceHostsFromEnvironment();
    ferrolin::FerrolinApplication app(argc, argv);
    ferrolin::setUpApplication();
    ferrolin::BinaryMessenger messenger;
    ferrolin::MainWindow window(messenger);
    MeasuredHost host(window, messenger);
    ferrolin::Application application(host, hosts);
    window.resize(1280, 800);
    window.show();
    application.start();
    // A start that never paints is a failure, not a slow figure.
    QTimer::singleShot(60000, [] {
        std::fprintf(stderr, "no first frame within 60 s\n");
        std::_Exit(2);
    });
    return QApplication::exec();
}

// A loopback port: listening without ever accepting (the kernel completes the handshake, the
// request is never answered), or closed (connections are refused).
struct Port {
    int socket = -1;
    int number = 0;
};

Port openPort(bool listening)
{
    Port port;
    port.socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(port.socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("bind");
        std::exit(1);
    }
    socklen_t length = sizeof address;
    ::getsockname(port.socket, reinterpret_cast<sockaddr*>(&address), &length);
    port.number = ntohs(address.sin_port);
    if (listening) {
        ::listen(port.socket, 64);
    } else {
        ::close(port.socket);
        port.socket = -1;
    }
    return port;
}

struct Figures {
    qint64 medianMs = 0;
    long medianRssKb = 0;
};

template <typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Figures measure(const char* program, int port, int runs)
{
    std::vector<qint64> times;
    std::vector<long> memory;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QString::fromLocal8Bit(program),
                    {QStringLiteral("--child"), QStringLiteral("http://127.0.0.1:%1").arg(port)});
        if (!child.waitForFinished(90000) || child.exitCode() != 0) {
            std::cerr << "a start failed: " << child.readAllStandardError().toStdString() << '\n';
            std::exit(1);
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        times.push_back(figures.value(0).toLongLong());
        memory.push_back(figures.value(1).toLong());
    }
    return {median(times), median(memory)};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--child") {
        return runChild(1, argv, argv[2]);
    }
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 5;
    QCoreApplication app(argc, argv);

    const Port refusing = openPort(false);
    const Figures refused = measure(argv[0], refusing.number, runs);
    const Port hanging = openPort(true);
    const Figures hung = measure(argv[0], hanging.number, runs);
    ::close(hanging.socket);

    std::printf("%-34s %10s %12s\n", "hosts of the service and config", "first frame", "resident");
    std::printf("%-34s %8lld ms %9ld kB\n", "(a) refusing", static_cast<long long>(refused.medianMs),
                refused.medianRssKb);
    std::printf("%-34s %8lld ms %9ld kB\n", "(b) accepting, never answering", static_cast<long long>(hung.medianMs),
                hung.medianRssKb);
    const double ratio
        = refused.medianMs > 0 ? static_cast<double>(hung.medianMs) / static_cast<double>(refused.medianMs) : 0.0;
    std::printf("ratio (b)/(a): %.2f  (median of %d starts each)\n", ratio, runs);
    return 0;
}
