#pragma once

// The shell reads its pictures by package path; the lookup lives with the widgets so screens share it.
#include "UI/Widgets/PackageImages.h"
