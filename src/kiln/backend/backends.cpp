#include "kiln/backend/backends.h"

#include "kiln/backend/headless/headless_backend.h"

namespace kiln {

std::unique_ptr<Backend> makeBackend(const BackendChoice& choice, std::string* error) {
  if (choice.name == "headless") return std::make_unique<HeadlessBackend>();
  if (error) *error = "no backend named '" + choice.name + "' is built; use --headless";
  return nullptr;
}

}  // namespace kiln
