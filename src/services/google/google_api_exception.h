#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"

namespace ferrolin {

// A Google API or OAuth answer with an error status (or a success that cannot be used). The
// text holds the HTTP status and the message the service returned, nothing of the request:
// "<what> (HTTP <status>): <message>", without ": <message>" when the answer carries none.
class GoogleApiException : public MessageError {
public:
    GoogleApiException(std::string_view what, int statusCode, std::optional<std::string> apiMessage,
                       std::vector<std::string> detailSubjects = {});

    // The error of an answer: "error"."message" of the APIs ({"error": {"code", "message",
    // "status", "details"}}), or "error" and "error_description" of the token endpoint.
    [[nodiscard]] static GoogleApiException fromResponse(std::string_view what, int statusCode, std::string_view body);

    [[nodiscard]] int statusCode() const { return statusCode_; }
    [[nodiscard]] bool isNotFound() const { return statusCode_ == 404; }
    // What the typed "error"."details" of the answer are about, as Google wrote them: the "field"
    // of each BadRequest field violation, and the "reason" and "metadata" values of each
    // ErrorInfo. Not part of the text.
    [[nodiscard]] const std::vector<std::string>& detailSubjects() const { return detailSubjects_; }

private:
    int statusCode_;
    std::vector<std::string> detailSubjects_;
};

}  // namespace ferrolin
