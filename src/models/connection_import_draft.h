#pragma once

#include <string>
#include <vector>

namespace ferrolin {

// One App Store Connect account read from an import file. Holds a private key: never log it.
struct AppleConnectionImportDraft {
    std::string label{};
    std::string apiKeyId{};
    std::string issuerId{};
    std::string privateKey{};
    bool isPrimary = false;

    bool operator==(const AppleConnectionImportDraft&) const = default;
};

// One Google Play account read from an import file. The key file holds a private key: never log
// it.
struct GoogleConnectionImportDraft {
    std::string label{};
    std::string serviceAccountJson{};
    std::vector<std::string> packageNames{};
    bool isPrimary = false;

    bool operator==(const GoogleConnectionImportDraft&) const = default;
};

// Every account of one import file, in file order, and the warnings about the file (keys of their texts).
template <typename Draft>
struct ConnectionBulkParseResult {
    std::vector<Draft> drafts{};
    std::vector<std::string> warnings{};

    bool operator==(const ConnectionBulkParseResult&) const = default;
};

}  // namespace ferrolin
