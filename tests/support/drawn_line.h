#pragma once

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include <unicode/ubidi.h>
#include <unicode/ustring.h>

namespace ferrolin::test {

// The line as it is drawn, from left to right, in a paragraph of the given direction: the
// bidirectional algorithm's order (ICU's), its controls and word joiners left out.
inline std::string drawnLine(const std::string& line, bool rightToLeft)
{
    UErrorCode status = U_ZERO_ERROR;
    std::u16string logical(line.size() + 1, u'\0');
    int32_t length = 0;
    u_strFromUTF8(logical.data(), static_cast<int32_t>(logical.size()), &length, line.data(),
                  static_cast<int32_t>(line.size()), &status);
    UBiDi* bidi = ubidi_open();
    ubidi_setPara(bidi, logical.data(), length, rightToLeft ? UBIDI_RTL : UBIDI_LTR, nullptr, &status);
    std::u16string visual(static_cast<std::size_t>(length) + 1, u'\0');
    const int32_t written = ubidi_writeReordered(bidi, visual.data(), static_cast<int32_t>(visual.size()),
                                                 UBIDI_REMOVE_BIDI_CONTROLS, &status);
    ubidi_close(bidi);
    visual.resize(static_cast<std::size_t>(std::max(written, 0)));
    std::erase(visual, u'\u2060');
    std::string result(visual.size() * 3 + 1, '\0');
    int32_t bytes = 0;
    u_strToUTF8(result.data(), static_cast<int32_t>(result.size()), &bytes, visual.data(),
                static_cast<int32_t>(visual.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    result.resize(static_cast<std::size_t>(bytes));
    return result;
}

}  // namespace ferrolin::test
