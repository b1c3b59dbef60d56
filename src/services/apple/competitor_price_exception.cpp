/*
 * Builds CompetitorPriceException, whose message text is fixed at construction from the code's
 * table name and the details' text form.
 */
#include "services/apple/competitor_price_exception.h"

#include <utility>

#include "foundation/text_form.h"

namespace ferrolin {

namespace {

std::string exceptionText(CompetitorErrorCode code, const std::map<std::string, std::string>& details)
{
    return "CompetitorPriceException(code: " + std::string(name(code)) + ", details: " + textFormValue(details) + ")";
}

}  // namespace

std::string_view name(CompetitorErrorCode value)
{
    return enumName(kCompetitorErrorCodeNames, value);
}

// The base class is initialized first, so exceptionText reads the details before the member
// initializer moves them away.
CompetitorPriceException::CompetitorPriceException(CompetitorErrorCode code, std::map<std::string, std::string> details)
    : MessageError(exceptionText(code, details))
    , code_(code)
    , details_(std::move(details))
{ }

}  // namespace ferrolin
