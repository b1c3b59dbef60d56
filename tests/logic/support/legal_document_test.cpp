/*
 * Tests parsing plain-text legal documents into a title, an optional effective date and a list of
 * blocks. The first line is the title, and an "Effective date:" line supplies the date without
 * becoming a block. Every later non-blank line becomes its own heading, paragraph or bullet. A
 * heading is only the first line of a blank-separated group that does not end like a sentence.
 */
#include "logic/support/legal_document.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

using Kind = LegalBlockKind;

TEST(LegalDocument, TitleDateHeadingsParagraphsAndBullets)
{
    // Lines in one group are not joined. "Ferrolin stores:" opens a group but ends with a colon,
    // so it is a paragraph. Both the "- " and the bullet-sign markers are stripped. The last
    // group's lone line ends with a period, so it is a paragraph rather than a heading.
    const LegalDocument document = parseLegalDocument("Ferrolin Privacy Policy\n"
                                                      "Effective date: September 29, 2025\n"
                                                      "\n"
                                                      "Summary\n"
                                                      "Ferrolin keeps your data on this computer.\n"
                                                      "\n"
                                                      "Local Storage\n"
                                                      "Ferrolin stores:\n"
                                                      "- A database.\n"
                                                      "\u2022 Your preferences.\n"
                                                      "To remove everything, clear it.\n"
                                                      "\n"
                                                      "Contact Us\n"
                                                      "Email: help@example.com\n"
                                                      "\n"
                                                      "One closing sentence on its own.\n");
    EXPECT_EQ(document.title, "Ferrolin Privacy Policy");
    // The date is read as midnight UTC.
    EXPECT_EQ(document.effectiveDate, DateTime::utc(2025, 9, 29));
    EXPECT_EQ(document.blocks,
              (std::vector<LegalBlock>{
                  {Kind::heading, "Summary"},
                  {Kind::paragraph, "Ferrolin keeps your data on this computer."},
                  {Kind::heading, "Local Storage"},
                  {Kind::paragraph, "Ferrolin stores:"},
                  {Kind::bullet, "A database."},
                  {Kind::bullet, "Your preferences."},
                  {Kind::paragraph, "To remove everything, clear it."},
                  {Kind::heading, "Contact Us"},
                  {Kind::paragraph, "Email: help@example.com"},
                  {Kind::paragraph, "One closing sentence on its own."},
              }));
}

TEST(LegalDocument, AFirstLineEndingASentenceIsNoHeading)
{
    struct Case {
        const char* first;
        Kind kind;
    };
    for (const Case& c : {Case{"1. Acceptance", Kind::heading}, Case{"Children's Privacy", Kind::heading},
                          Case{"Read this first.", Kind::paragraph}, Case{"Ferrolin stores:", Kind::paragraph},
                          Case{"Why?", Kind::paragraph}, Case{"\u6982\u8981\u3002", Kind::paragraph},
                          Case{"- A bullet", Kind::bullet}}) {
        SCOPED_TRACE(c.first);
        // Each document yields exactly two blocks: the tested line and "More text.". "1.
        // Acceptance" is still a heading, so a numbered prefix does not count as a sentence end.
        // Lines ending in ".", ":" or "?" are paragraphs, and a bullet marker takes precedence.
        const LegalDocument document = parseLegalDocument(std::string("Title\n\n") + c.first + "\nMore text.\n");
        ASSERT_EQ(document.blocks.size(), 2U);
        EXPECT_EQ(document.blocks[0].kind, c.kind);
    }
}

TEST(LegalDocument, EffectiveDatesInEnglishOrIsoFormElseNone)
{
    struct Case {
        const char* line;
        std::optional<DateTime> date;
    };
    for (const Case& c :
         {Case{"Effective date: September 28, 2025", DateTime::utc(2025, 9, 28)},
          Case{"Effective date: 2025-01-31", DateTime::utc(2025, 1, 31)},
          Case{"Effective date: Sept 28, 2025", std::nullopt}, Case{"Effective date: soon", std::nullopt}}) {
        SCOPED_TRACE(c.line);
        // The date line never becomes a block, whether or not it parses. Only full English month
        // names and yyyy-mm-dd are read, so "Sept" and "soon" give no date.
        const LegalDocument document = parseLegalDocument(std::string("Title\n") + c.line + "\n\nText.\n");
        EXPECT_EQ(document.effectiveDate, c.date);
        EXPECT_EQ(document.blocks, (std::vector<LegalBlock>{{Kind::paragraph, "Text."}}));
    }
}

}  // namespace
}  // namespace ferrolin
