// The store simulator binary as scripts/simulate runs it: started on free ports, asked over
// loopback, stopped by a signal.
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include <signal.h>

namespace ferrolin {
namespace {

// One simulator process on free ports, its printed environment read; ended by the destructor.
class Simulator {
public:
    explicit Simulator(const QStringList& extra = {})
    {
        process_.setProgram(QStringLiteral(FERROLIN_STORE_SIMULATOR));
        process_.setArguments(QStringList{"--seed", FERROLIN_SIMULATOR_SEED, "--keys-dir", keys_.path()} + extra);
        process_.start();
        QByteArray output;
        while (!output.contains("READY\n") && process_.waitForReadyRead(30000)) {
            output += process_.readAllStandardOutput();
        }
        ready_ = output.contains("READY\n");
        for (const QByteArray& line : output.split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0) {
                environment_[line.left(equals).toStdString()] = line.mid(equals + 1).toStdString();
            }
        }
    }
    ~Simulator()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] std::string value(const std::string& name) const
    {
        const auto found = environment_.find(name);
        return found == environment_.end() ? std::string() : found->second;
    }
    QProcess& process() { return process_; }

private:
    QTemporaryDir keys_;
    QProcess process_;
    bool ready_ = false;
    std::map<std::string, std::string> environment_;
};

// SIGTERM (as scripts/simulate sends when its window closes) and SIGINT end the simulator with
// status 0 while a price write waits in its latency, the write answered 503: it does not wait
// the two minutes out, nor for an event loop that has ended.
TEST(StoreSimulatorTest, ASignalEndsItWhileAWriteIsInFlight)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        Simulator simulator({"--latency-ms", "120000"});
        ASSERT_TRUE(simulator.ready());
        std::future<int> written
            = std::async(std::launch::async, [base = simulator.value("FERROLIN_APPSTORE_API_BASE")] {
                  httplib::Client client(base);
                  client.set_read_timeout(180, 0);
                  const httplib::Result answer
                      = client.Post("/v1/inAppPurchasePriceSchedules", "{}", "application/json");
                  return answer ? answer->status : -1;
              });
        // Time for the write to reach the simulator; one that had not would fail to connect below.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        ASSERT_EQ(::kill(static_cast<pid_t>(simulator.process().processId()), signal), 0);
        // A deadline against a hang, far below the write's latency; the exit takes well under a second.
        const bool ended = simulator.process().waitForFinished(10000);
        if (!ended) {
            simulator.process().kill();  // so that the write ends too
        }
        ASSERT_TRUE(ended) << "still running " << sinceSignal.elapsed() << " ms after the signal";
        EXPECT_EQ(simulator.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(simulator.process().exitCode(), 0);
        ASSERT_EQ(written.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(written.get(), 503);
    }
}

}  // namespace
}  // namespace ferrolin
