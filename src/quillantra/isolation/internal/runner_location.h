// SPDX-License-Identifier: MIT
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace quillantra {

// Where the runner program is: the path a host names, or else the library's own folder for it
// (quillantra/ beside the library, or the program that links it statically, then the folder
// it is installed to). Fails, naming the places looked at, when none holds an executable
// runner.
[[nodiscard]] std::expected<std::string, std::string> findRunner(
    const std::optional<std::string>& hostPath);

}  // namespace quillantra
