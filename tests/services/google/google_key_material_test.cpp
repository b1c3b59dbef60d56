#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/google_client_harness.h"
#include "fakes/task_test_support.h"
#include "foundation/log.h"
#include "foundation/text.h"

namespace ferrolin {
namespace {

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Key files that carry the real key but fail somewhere on the way: in the JSON around it, in the
// key's own text, or in its members.
std::vector<std::pair<std::string, std::string>> brokenKeyFiles()
{
    const TestRsaKey& key = GoogleClientHarness::key();
    const std::string body = key.privateKeyBody();
    const std::string pemOnOneLine = "-----BEGIN PRIVATE KEY-----" + body + "-----END PRIVATE KEY-----";
    const std::string escaped = replaceAll(key.privatePem, "\n", "\\n");
    std::string corruptedPem = key.privatePem;
    corruptedPem.replace(corruptedPem.find(body.substr(0, 24)), 24, std::string(24, 'B'));
    Json wrongType = GoogleClientHarness::keyFile();
    wrongType["type"] = "user";
    return {
        {"raw line breaks inside the key string",
         "{\"type\": \"service_account\", \"private_key\": \"" + key.privatePem + "\", \"client_email\": \"a@b\"}"},
        {"a bad escape after the key body",
         "{\"type\": \"service_account\", \"private_key\": \"" + pemOnOneLine + "\\q\", \"client_email\": \"a@b\"}"},
        {"a control character inside the key body",
         "{\"private_key\": \"-----BEGIN PRIVATE KEY-----" + body.substr(0, 800) + "\t" + body.substr(800) + "\"}"},
        {"a missing comma after the key", "{\"private_key\": \"" + escaped + "\" \"type\": \"service_account\"}"},
        {"a truncated file", "{\"type\": \"service_account\", \"private_key\": \"" + escaped.substr(0, 900)},
        {"a corrupted key", GoogleClientHarness::keyFile(corruptedPem).dump()},
        {"a key of another type of file", wrongType.dump()},
    };
}

TEST(GoogleKeyMaterial, NoLogLineErrorTextOrReportHoldsThePrivateKey)
{
    const std::string body = GoogleClientHarness::key().privateKeyBody();
    for (const auto& [name, keyFile] : brokenKeyFiles()) {
        SCOPED_TRACE(name);
        GoogleClientHarness h;
        h.storeConnectionKeyFile("conn-1", keyFile);
        ScopedLogCapture log;

        EXPECT_FALSE(waitFor(h.client.testConnection(keyFile)));
        EXPECT_FALSE(waitFor(h.client.getPublisherClient("conn-1")));
        EXPECT_EQ(waitFor(h.client.discoverPackageNames("conn-1")), std::vector<std::string>{});
        (void)waitFor(h.client.getProjectIdFromServiceAccount("conn-1"));

        std::vector<std::string> texts;
        for (const CapturingLogSink::Line& line : log.sink().lines()) {
            texts.push_back(line.message);
        }
        for (const auto& call : h.errorLogger.apiErrors()) {
            texts.push_back(call.error + "|" + call.context + "|" + call.endpoint + "|"
                            + call.responseBody.value_or(""));
        }
        for (const auto& call : h.errorLogger.errors()) {
            texts.push_back(call.error);
            for (const auto& [key, value] : call.additionalInfo) {
                texts.push_back(key + "=" + value);
            }
        }
        ASSERT_FALSE(texts.empty());
        for (const std::string& text : texts) {
            for (std::size_t at = 0; at + 16 <= body.size(); ++at) {
                if (contains(text, body.substr(at, 16))) {
                    ADD_FAILURE() << "key material at " << at << " in: " << text;
                    break;
                }
            }
        }
    }
}

}  // namespace
}  // namespace ferrolin
