// Makes the SDL backend; free of SDL's headers so that the backend picker needs none.
#pragma once

#include <memory>
#include <string>

#include "kiln/backend/backends.h"

namespace kiln {

// Null, with a plain message, for a renderer that is not "auto", "gl" or "software".
std::unique_ptr<Backend> makeSdlBackend(const BackendChoice& choice, std::string* error);

}  // namespace kiln
