#pragma once

#include <cstddef>
#include <string>

#include "logic/message_translator.h"

namespace ferrolin {

struct AppConnection;

// An account saved without a typed name is called by its store's default text and a number
// ("Apple account 2"). Its label is stored as data, the text's key and the number as a stored user
// text, so that it reads in the language of the day it is shown; a typed name is stored as typed.
[[nodiscard]] std::string storedDefaultAccountLabel(std::size_t number);

// The label the user reads: a stored default label in the translator's language, with the
// account's store and number; any other label (typed, or stored before as words) as it is.
[[nodiscard]] std::string accountLabelInWords(const AppConnection& account, const MessageTranslator& translate);

}  // namespace ferrolin
