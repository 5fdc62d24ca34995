#pragma once

// All path values at once, for callers that use several of them.
#include "pathutils/basename.h"
#include "pathutils/contentful_string.h"
#include "pathutils/file_url.h"
#include "pathutils/filename.h"
#include "pathutils/folder.h"
#include "pathutils/url.h"
