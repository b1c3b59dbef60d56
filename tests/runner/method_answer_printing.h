/*
 * Gives GoogleTest a readable form of MethodAnswer: the value of a success, the code, message and
 * details of an error, or just notImplemented.
 */
#pragma once

#include <ostream>

#include "runner/method_answer.h"

namespace ferrolin {

// Readable failures: GoogleTest finds this through argument-dependent lookup.
inline void PrintTo(const MethodAnswer& answer, std::ostream* out)
{
    // Each handled kind prints its own form and returns.
    switch (answer.kind) {
    case MethodAnswer::Kind::success:
        *out << "success(" << answer.value.toDiagnosticNotation().toStdString() << ")";
        return;
    case MethodAnswer::Kind::error:
        *out << "error(" << answer.errorCode.toStdString() << ", " << answer.errorMessage.toStdString() << ", "
             << answer.errorDetails.toDiagnosticNotation().toStdString() << ")";
        return;
    case MethodAnswer::Kind::notImplemented:
        *out << "notImplemented";
        return;
    }
}

}  // namespace ferrolin
