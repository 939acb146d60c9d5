// Files and folders are a platform service now; this name stays for the code that includes it.
#pragma once

#include "kiln/platform/files.h"
