// SPDX-License-Identifier: MIT
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace quillantra {

// Where the runner program is: the path a host names, or else the library's own libexec
// folder (beside the installed library or program, then the configured install folder,
// then the build tree's). Fails, naming the places looked at, when none holds an
// executable runner.
[[nodiscard]] std::expected<std::string, std::string> findRunner(
    const std::optional<std::string>& hostPath);

}  // namespace quillantra
