// The person's folders, from an environment the test hands in.
#include <gtest/gtest.h>

#include <map>

#include "kiln/platform/files.h"

namespace kiln {
namespace {

TEST(UserFolders, TheBaseVariableThenHomeThenTheTemporaryFolder) {
  using Variables = std::map<std::string, std::string>;
  struct Case {
    Variables variables;
    std::string data, state;
  } cases[] = {
      {{{"XDG_DATA_HOME", "/x/data"}, {"XDG_STATE_HOME", "/x/state"}, {"HOME", "/home/p"}},
       "/x/data/app",
       "/x/state/app"},
      {{{"HOME", "/home/p"}}, "/home/p/.local/share/app", "/home/p/.local/state/app"},
      // Empty or relative base variables count as unset, as the base directories' rules say.
      {{{"XDG_DATA_HOME", ""}, {"XDG_STATE_HOME", "relative/state"}, {"HOME", "/home/p"}},
       "/home/p/.local/share/app",
       "/home/p/.local/state/app"},
      {{{"HOME", ""}, {"TMPDIR", "/scratch"}}, "/scratch/app", "/scratch/app"},
      {{{"TMPDIR", "not/absolute"}}, "/tmp/app", "/tmp/app"},
      {{}, "/tmp/app", "/tmp/app"},
  };
  for (const auto& c : cases) {
    Environment environment = [&](const std::string& name) -> std::optional<std::string> {
      auto found = c.variables.find(name);
      if (found == c.variables.end()) return std::nullopt;
      return found->second;
    };
    SCOPED_TRACE(c.data);
    EXPECT_EQ(userFolderPath(UserFolder::Data, "app", environment), c.data);
    EXPECT_EQ(userFolderPath(UserFolder::State, "app", environment), c.state);
  }
}

}  // namespace
}  // namespace kiln
