#include "services/support/secret_redactor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// A configured value with nothing in it once read (empty, a lone byte-order mark, white space)
// names no secret: it is passed over instead of matching everywhere, and the secrets beside it
// are still found. A value read from a file keeps its mark and line break around the secret.
TEST(RedactSecretsKnownValues, ValuesThatAreEmptyOnceReadAreIgnored)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::string text = "sync failed for abcdSecretKEY42 at 10:02, retry in 5 s";
    const std::string redacted = "sync failed for [REDACTED] at 10:02, retry in 5 s";
    struct Case {
        const char* name;
        std::vector<std::string> known;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"empty", {""}, text},
        {"byte-order mark only", {bom}, text},
        {"byte-order mark and white space", {bom + " \t\r\n"}, text},
        {"white space only", {" "}, text},
        {"line breaks only", {"\n\r\n"}, text},
        {"a real secret beside empty ones", {bom, "abcdSecretKEY42", "", " "}, redacted},
        {"a real secret read from a file", {bom + "abcdSecretKEY42\n"}, redacted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(redactSecrets(text, c.known), c.expected);
    }
}

}  // namespace
}  // namespace ferrolin
