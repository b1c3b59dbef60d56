#include "services/google/google_service_account.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/json.h"

namespace ferrolin {
namespace {

TEST(GoogleServiceAccountFault, KeyFileTextIsReadWithinTheJsonLimits)
{
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases{
        {"number beyond a double", R"({"type": "service_account", "x": 1e400})",
         "Service account JSON is not valid: Invalid JSON text: number overflow parsing '1e400'"},
        {"nesting too deep", R"({"x": )" + std::string(600, '[') + std::string(600, ']') + "}",
         "Service account JSON is not valid: JSON text nests deeper than 512 levels"},
        {"broken text", R"({"private_key": "-----BEGIN PRIVATE KEY-----\nMIIEv)",
         "Service account JSON is not valid: parse error at line 1, column 52: syntax error while parsing value - "
         "invalid string: missing closing quote"},
        {"not an object", "[1]", "Service account JSON is not an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)decodeServiceAccountJson(c.text);
            ADD_FAILURE() << "no error";
        } catch (const FormatError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

}  // namespace
}  // namespace ferrolin
