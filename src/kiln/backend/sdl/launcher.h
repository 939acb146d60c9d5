// Starts a program without a shell (posix_spawn): each argument reaches the program as given,
// so nothing in an address can become a command.
#pragma once

#include <string>
#include <vector>

namespace kiln {

// Starts `argv[0]` (found on PATH) with the arguments. With `waitForExit` it waits and answers
// whether the program exited with status 0; otherwise a worker reaps it later. False, with
// `error`, when it cannot be started.
bool spawnProgram(const std::vector<std::string>& argv, bool waitForExit, std::string* error);

// Opens an http or https address in the desktop's browser with xdg-open; refuses any other.
bool openInBrowser(const std::string& url, std::string* error);

}  // namespace kiln

namespace kiln {

// Starts `argv[0]` (a path) with `extraEnv` ("NAME=value") added to this process's
// environment, and collects what it writes to its standard output until it exits. A program
// still running after `timeoutMs` is killed. False, with `error`, when it cannot be started,
// is killed, or does not exit with status 0.
bool runForOutput(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                  int timeoutMs, std::string* output, std::string* error);

// Starts `argv[0]` (a path) with `extraEnv` added, its outputs going nowhere, and does not wait
// for it: a worker reaps it, and it runs on to its end when this process ends first.
bool spawnDetached(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                   std::string* error);

}  // namespace kiln
