#include "fakes/fake_asc_request.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "foundation/json.h"

namespace ferrolin {

std::optional<std::string> FakeAscRequest::queryValue(std::string_view name) const
{
    for (const auto& [key, value] : query) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

Json FakeAscRequest::jsonBody() const
{
    return parseJson(raw.body);
}

FakeAscRequest parseFakeRequest(const HttpRequest& request)
{
    const QUrl url(QString::fromStdString(request.url));
    FakeAscRequest parsed;
    parsed.raw = request;
    parsed.origin = urlOrigin(request.url);
    parsed.path = url.path(QUrl::FullyDecoded).toStdString();
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        parsed.query.emplace_back(key.toStdString(), value.toStdString());
    }
    return parsed;
}

std::string urlOrigin(std::string_view text)
{
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    std::string origin = url.scheme().toLower().toStdString() + "://" + url.host().toLower().toStdString();
    if (url.port() != -1) {
        origin += ":" + std::to_string(url.port());
    }
    return origin;
}

int countRequests(const std::vector<FakeAscRequest>& requests, std::string_view method, std::string_view path)
{
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const FakeAscRequest& request) {
        return request.raw.method == method && request.path == path;
    }));
}

namespace {

// Appends `text` in one write to a file opened for appending, which the system places whole at the
// file's end: tests that run at once, in this process or in others, record to one file without a
// line of one landing inside a line of another. A stream would write a long line in pieces.
void appendWholeLine(const char* file, const std::string& text)
{
    static std::mutex writing;
    const std::scoped_lock lock(writing);
    std::FILE* out = std::fopen(file, "ab");
    if (out == nullptr) {
        return;
    }
    // A buffer larger than the line: the line waits in it and leaves at the close, at once.
    std::vector<char> buffer(text.size() + 1);
    std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
    const std::size_t written = std::fwrite(text.data(), 1, text.size(), out);
    // A record that could not be written whole shows as a broken line to whoever checks it.
    if (std::fclose(out) != 0 || written != text.size()) {
        std::fputs("fake request record: a line could not be written\n", stderr);
    }
}

}  // namespace

void recordFakeRequest(const char* environmentVariable, const HttpRequest& request)
{
    const char* file = std::getenv(environmentVariable);
    if (file == nullptr || *file == '\0') {
        return;
    }
    Json line{{"method", request.method}, {"url", request.url}};
    if (!request.body.empty()) {
        try {
            line["body"] = parseJson(request.body);
        } catch (const std::exception&) {
            line["body"] = request.body;
        }
    }
    appendWholeLine(file, compactText(line) + "\n");
}

}  // namespace ferrolin
