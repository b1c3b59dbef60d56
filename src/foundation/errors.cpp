/*
 * Turns a thrown failure into its text: what() for std::exception, "Unknown error" for a null
 * pointer or any other thrown type.
 */
#include "foundation/errors.h"

namespace ferrolin {

std::string errorText(const std::exception& error)
{
    return error.what();
}

std::string errorText(const std::exception_ptr& error)
{
    if (!error) {
        return "Unknown error";
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

}  // namespace ferrolin
