// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

namespace quillantra {

// A point in time: seconds since 1970-01-01 00:00:00 UTC as a double.
using Date = std::chrono::time_point<std::chrono::system_clock, std::chrono::duration<double>>;

}  // namespace quillantra
