// A headless engine for tests: virtual time that moves only when the test says so.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kiln/backend/headless/headless_backend.h"
#include "kiln/engine.h"

namespace kiln::testing {

inline std::unique_ptr<Engine> makeHeadlessEngine(EngineConfig config = {}) {
  auto engine = std::make_unique<Engine>(std::make_unique<HeadlessBackend>(), std::move(config));
  std::string error;
  EXPECT_TRUE(engine->start(&error)) << error;
  return engine;
}

}  // namespace kiln::testing
