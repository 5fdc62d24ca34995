// SPDX-License-Identifier: MIT
#pragma once

#include <expected>

#include "quillantra/manifest/manifest.h"
#include "quillantra/script/environment_input.h"
#include "quillantra/script/input_provider.h"
#include "quillantra/script/javascript_core_error.h"

namespace quillantra {

// The input a context of this manifest gets, as both kinds of environment gather it: nothing
// is asked of the provider when the manifest declares no input; a missing provider, or one
// that throws, fails the context with `cannotCreateContext` and says why.
[[nodiscard]] std::expected<EnvironmentInput, JavaScriptCoreError> gatherContextInput(
    const Manifest::Input& declaration, InputProvider* provider);

}  // namespace quillantra
