#pragma once

#include <string>

namespace ferrolin {

// What the contact page says and offers, by whether this build has a support address. Without
// one it promises no mail and no reply: it says whom to ask instead and leads to the help guides.
struct ContactPage {
    std::string descriptionKey{};  // the header's line
    std::string diagnosticsKey{};  // what the diagnostics card says they are for
    bool mail = false;             // the address card, with its copy and send buttons
    bool responseTime = false;     // the line saying how soon a reply comes
    bool helpLink = false;         // a button that opens the help guides

    bool operator==(const ContactPage&) const = default;
};

[[nodiscard]] ContactPage contactPage(bool hasAddress);

}  // namespace ferrolin
