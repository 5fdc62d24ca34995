// SPDX-License-Identifier: MIT
#pragma once

// All path values at once, for callers that use several of them.
#include "quillantra/pathutils/basename.h"
#include "quillantra/pathutils/contentful_string.h"
#include "quillantra/pathutils/file_url.h"
#include "quillantra/pathutils/filename.h"
#include "quillantra/pathutils/folder.h"
#include "quillantra/pathutils/url.h"
