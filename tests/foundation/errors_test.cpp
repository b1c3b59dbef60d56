/*
 * Checks errorText, which turns a captured exception into display text. Exception, StateError,
 * FormatError and ArgumentError get a prefix naming their kind, and AssetError quotes its key.
 * TypeError and MessageError pass their message through bare, and an int payload or a null pointer
 * gives "Unknown error".
 */
#include "foundation/errors.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(ErrorText, EachKindHasItsTextForm)
{
    struct Case {
        std::exception_ptr error;
        std::string text;
    };
    const std::vector<Case> cases{
        {std::make_exception_ptr(Exception("boom")), "Exception: boom"},
        {std::make_exception_ptr(StateError("closed")), "Bad state: closed"},
        {std::make_exception_ptr(FormatError("bad")), "FormatException: bad"},
        {std::make_exception_ptr(ArgumentError("x")), "Invalid argument(s): x"},
        {std::make_exception_ptr(TypeError("Expected text")), "Expected text"},
        {std::make_exception_ptr(AssetError("assets/a.json")), "Unable to load asset: \"assets/a.json\"."},
        {std::make_exception_ptr(MessageError("Failed to fetch /v1/apps (HTTP 500). x")),
         "Failed to fetch /v1/apps (HTTP 500). x"},
        {std::make_exception_ptr(42), "Unknown error"},
        {nullptr, "Unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errorText(c.error), c.text);
    }
}

// message() and key() return exactly what was passed in, without the prefix errorText adds.
TEST(ErrorText, MessageStaysWithoutPrefix)
{
    EXPECT_EQ(Exception("boom").message(), "boom");
    EXPECT_EQ(AssetError("k").key(), "k");
}

}  // namespace
}  // namespace ferrolin
