/*
 * Picks the contact page's text keys and cards from whether a support address exists; there are
 * two fixed layouts.
 */
#include "logic/support/contact_page.h"

namespace ferrolin {

ContactPage contactPage(bool hasAddress)
{
    // With an address the mail card and reply time show and the help link does not; without one it
    // is the reverse.
    if (hasAddress) {
        return ContactPage{.descriptionKey = "questions_feedback_email",
                           .diagnosticsKey = "contact_diagnostics_description",
                           .mail = true,
                           .responseTime = true,
                           .helpLink = false};
    }
    return ContactPage{.descriptionKey = "contact_no_address",
                       .diagnosticsKey = "contact_diagnostics_no_address",
                       .mail = false,
                       .responseTime = false,
                       .helpLink = true};
}

}  // namespace ferrolin
