#include "logic/support/contact_page.h"

#include <gtest/gtest.h>

namespace ferrolin {
namespace {

// With an address the page offers the mail and says when a reply comes; without one it promises
// neither, says whom to ask instead and leads to the help guides.
TEST(ContactPage, OnlyABuildWithAnAddressOffersMailAndPromisesAReply)
{
    struct Case {
        bool hasAddress;
        ContactPage page;
    };
    for (const Case& c : {
             Case{true,
                  {.descriptionKey = "questions_feedback_email",
                  .diagnosticsKey = "contact_diagnostics_description",
                  .mail = true,
                  .responseTime = true,
                  .helpLink = false}},
             Case{false,
                  {.descriptionKey = "contact_no_address",
                  .diagnosticsKey = "contact_diagnostics_no_address",
                  .mail = false,
                  .responseTime = false,
                  .helpLink = true}},
         }) {
        SCOPED_TRACE(c.hasAddress);
        EXPECT_EQ(contactPage(c.hasAddress), c.page);
    }
}

}  // namespace
}  // namespace ferrolin
