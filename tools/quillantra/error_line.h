// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace quillantra::tool {

// "error: " and the message on one line: a script's message, a rejection reason or a name
// from the command line may hold line breaks or terminal controls, which are escaped so that
// no value can forge or break a line of the tool's output.
[[nodiscard]] std::string errorLine(std::string_view message);

// Writes errorLine(message) to standard error.
void printError(std::string_view message);

// `text` as a JSON string literal, for naming a value in a message: "shwoFile" with its quotes.
// Invalid UTF-8 is written as U+FFFD.
[[nodiscard]] std::string jsonQuoted(std::string_view text);

}  // namespace quillantra::tool
