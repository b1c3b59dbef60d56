/*
 * Tests a cut that shortens text to a limit counted in UTF-16 units without splitting a character
 * as the user sees it, and a line-edit validator that applies the same cut to set, typed and
 * inserted text. The validator reports each cut it makes through a callback.
 */
#include "ui/design_system/app_text_limit.h"

#include <QLineEdit>
#include <vector>

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

TEST(CutAtCharacterBoundary, NeverSplitsACharacterAsTheUserSeesIt)
{
    struct Case {
        const char* name;
        QString text;
        int maxLength;
        QString expected;
    };
    // Three code points outside the basic plane at two units each, joined by two zero-width
    // joiners at one unit each: 3 × 2 + 2 = 8.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // 8 units
    // Two regional indicators at two units each, so two flags are 8 units, and a limit of 6 keeps
    // only the first.
    const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA");                          // 4 units
    // The limit is in UTF-16 units; a cut that would land inside a character steps back to the
    // boundary before it, so "cafe" with a combining accent cut at 4 loses the whole accented e.
    const std::vector<Case> cases{
        {"short enough", QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {"plain letters", QStringLiteral("abcdef"), 4, QStringLiteral("abcd")},
        {"inside a surrogate pair", QStringLiteral("ab") + QString::fromUtf8("\U0001F600"), 3, QStringLiteral("ab")},
        {"after a surrogate pair", QStringLiteral("a") + QString::fromUtf8("\U0001F600") + QStringLiteral("b"), 3,
         QStringLiteral("a") + QString::fromUtf8("\U0001F600")},
        {"inside an emoji sequence", QStringLiteral("a") + family, 6, QStringLiteral("a")},
        {"between two flags", flag + flag, 6, flag},
        {"before a combining mark", QString::fromUtf8("cafe\u0301"), 4, QStringLiteral("caf")},
        {"nothing fits", QString::fromUtf8("\U0001F600"), 1, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutAtCharacterBoundary(c.text, c.maxLength), c.expected);
    }
}

TEST(AppTextLengthValidator, CutsTypedPastedAndSetTextAlike)
{
    QLineEdit field;
    int cuts = 0;
    // setText of "abcd" plus a two-unit smile is 6 units, past 5, so the smile goes whole (first
    // cut); "x" then fills the fifth unit and "y" would make 6 (second cut).
    field.setValidator(new AppTextLengthValidator(
        5, [&cuts] { ++cuts; }, &field));
    const QString smile = QString::fromUtf8("\U0001F600");

    field.setText(QStringLiteral("abcd") + smile);
    EXPECT_EQ(field.text(), QStringLiteral("abcd"));
    field.insert(QStringLiteral("x"));
    EXPECT_EQ(field.text(), QStringLiteral("abcdx"));
    field.insert(QStringLiteral("y"));
    EXPECT_EQ(field.text(), QStringLiteral("abcdx"));
    EXPECT_EQ(cuts, 2);

    // Inserted in the middle: what was inserted gives way, the text after it stays.
    field.setText(QStringLiteral("ab"));
    field.setCursorPosition(1);
    // "a12b" plus the smile would be 6 units; only the inserted part gives way, and the cursor
    // stays after what was kept, at 3.
    field.insert(QStringLiteral("12") + smile);
    EXPECT_EQ(field.text(), QStringLiteral("a12b"));
    EXPECT_EQ(field.cursorPosition(), 3);
    EXPECT_EQ(cuts, 3);
}

}  // namespace
}  // namespace ferrolin
