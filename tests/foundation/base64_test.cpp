/*
 * Checks base64 encoding and decoding. Encoding follows the chosen alphabet and padding flag.
 * Decoding accepts either alphabet, with or without padding, and gives nullopt for malformed text.
 */
#include "foundation/base64.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(Base64, EncodeTable)
{
    struct Case {
        std::string bytes;
        Base64Alphabet alphabet;
        bool padding;
        std::string text;
    };
    // These bytes encode to the characters where the two alphabets differ ("+/" against "-_"). The
    // explicit length keeps the trailing NUL.
    const std::string binary("\xFB\xFF\xBF\x00", 4);
    const std::vector<Case> cases{
        {"", Base64Alphabet::standard, true, ""},
        {"f", Base64Alphabet::standard, true, "Zg=="},
        {"fo", Base64Alphabet::standard, true, "Zm8="},
        {"foo", Base64Alphabet::standard, true, "Zm9v"},
        {"foob", Base64Alphabet::standard, false, "Zm9vYg"},
        {binary, Base64Alphabet::standard, true, "+/+/AA=="},
        {binary, Base64Alphabet::urlSafe, true, "-_-_AA=="},
        {binary, Base64Alphabet::urlSafe, false, "-_-_AA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64Encode(c.bytes, c.alphabet, c.padding), c.text);
        // Every encoded form, padded or not, must decode back to the same bytes.
        EXPECT_EQ(base64Decode(c.text), c.bytes);
    }
}

TEST(Base64, DecodeAcceptsEitherAlphabetAndPadding)
{
    const std::string binary("\xFB\xFF\xBF\x00", 4);
    for (const std::string text : {"+/+/AA==", "-_-_AA==", "+/+/AA", "-_-_AA"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64Decode(text), binary);
    }
}

TEST(Base64, DecodeRefusesInvalidText)
{
    // Each text must be refused. The cases include lengths that leave one stray character (1 or
    // 5), "=" before the end or in the wrong amount, a space, a line feed, a character outside
    // both alphabets, and text after padding.
    for (const std::string text :
         {"Z", "Zm9vY", "Zm9v=", "Zm=8", "Zm 9v", "Zm9v\n", "Zg=", "Z===", "====", "Zm9v*A==", "Zg==Zg=="}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64Decode(text), std::nullopt);
    }
}

}  // namespace
}  // namespace ferrolin
