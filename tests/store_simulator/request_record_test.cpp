// The request record the store fakes (and so the simulator) keep: one whole JSON line per
// request, however many record into one file at once. ctest runs the end-to-end tests side by
// side, each with a simulator of its own recording into the one file that
// scripts/check-simulator-requests then reads line by line.
#include <QTemporaryDir>
#include <array>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/fake_asc_request.h"
#include "foundation/json.h"

#include <sys/wait.h>
#include <unistd.h>

namespace ferrolin {
namespace {

constexpr const char* kRecordVariable = "FERROLIN_TEST_REQUEST_RECORD";
constexpr int kProcesses = 4;
constexpr int kThreads = 2;     // in each process
constexpr int kRequests = 100;  // from each thread
// Far longer than a stream's or stdio's buffer, which write a longer text in several parts.
constexpr std::size_t kBodySize = 40 * 1024;

std::string urlOf(int process, int thread, int request)
{
    return "https://record.test/v1/requests/" + std::to_string(process) + "/" + std::to_string(thread) + "/"
        + std::to_string(request);
}

// Text, not JSON: the record keeps it as the string sent. Each writer's body is its own letter.
std::string bodyOf(int process, int thread)
{
    return std::string(kBodySize, static_cast<char>('a' + (process * kThreads + thread) % 26));
}

void recordRequests(int process)
{
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([process, thread] {
            for (int request = 0; request < kRequests; ++request) {
                recordFakeRequest(kRecordVariable,
                                  HttpRequest{.method = "POST",
                                              .url = urlOf(process, thread, request),
                                              .headers = {},
                                              .body = bodyOf(process, thread)});
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

std::vector<std::string> linesOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Processes that record at the same moment: each waits on the pipe until the test closes it.
TEST(FakeRequestRecord, RequestsRecordedAtOnceFromSeveralProcessesAndThreadsKeepALineEachWhole)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string path = folder.filePath(QStringLiteral("requests.jsonl")).toStdString();
    ASSERT_EQ(setenv(kRecordVariable, path.c_str(), 1), 0);
    std::array<int, 2> start{};
    ASSERT_EQ(pipe(start.data()), 0);
    std::vector<pid_t> children;
    for (int process = 0; process < kProcesses; ++process) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(start[1]);
            char ignored = 0;
            const bool started = read(start[0], &ignored, 1) == 0;
            if (started) {
                recordRequests(process);
            }
            _exit(started ? 0 : 1);
        }
        children.push_back(child);
    }
    close(start[0]);
    close(start[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    unsetenv(kRecordVariable);

    const std::vector<std::string> lines = linesOf(path);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kProcesses * kThreads * kRequests));
    std::set<std::string> urls;
    int broken = 0;
    for (const std::string& line : lines) {
        Json request;
        try {
            request = parseJson(line);
        } catch (const std::exception&) {
            ++broken;
            continue;
        }
        const std::string url = request.at("url").get<std::string>();
        EXPECT_TRUE(urls.insert(url).second) << url << " recorded twice";
        const std::string body = request.at("body").get<std::string>();
        EXPECT_EQ(body.size(), kBodySize) << url;
        EXPECT_EQ(body.find_first_not_of(body.front()), std::string::npos) << url << " holds another request's body";
    }
    EXPECT_EQ(broken, 0) << "lines that are not one whole request";
    for (int process = 0; process < kProcesses; ++process) {
        for (int thread = 0; thread < kThreads; ++thread) {
            for (int request = 0; request < kRequests; ++request) {
                EXPECT_TRUE(urls.contains(urlOf(process, thread, request)))
                    << urlOf(process, thread, request) << " is missing";
            }
        }
    }
}

}  // namespace
}  // namespace ferrolin
