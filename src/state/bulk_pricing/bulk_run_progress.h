#pragma once

#include <map>
#include <string>

#include "logic/message_translator.h"

namespace ferrolin {

class ProgressService;
struct BulkApplyObserver;

// The one progress card of a bulk apply, under `operationId`: a background operation whose steps
// are the products' rows, each step named after the product (and the App Store territory being
// written, by its name in the user's language: territoryNameOfCode over `territoryNames`, the
// English names of the territory list), completed with the run's counts and the products the
// store did not take, each with its reason. A run with a failed product, or with a product whose
// change history could not be saved, completes as failed. The service is held weakly: it may go
// first at exit.
[[nodiscard]] BulkApplyObserver bulkRunProgress(ProgressService& progress, MessageTranslator translate,
                                                std::string operationId,
                                                std::map<std::string, std::string> territoryNames);

}  // namespace ferrolin
