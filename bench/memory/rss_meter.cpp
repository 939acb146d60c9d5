// Peak memory of a program on a screen: it runs each command (a script that leads to a screen,
// waits there and quits), samples the process every 20 ms while it runs, and prints its peak
// resident set (VmHWM) beside the goal, with what was resident at its peak sample split into
// mapped files (the shared libraries, fonts and the program itself) and anonymous memory (the
// heap: decoded pictures, texts, sounds, the frame).
//   rss_meter [--goal MB] [--vs RATIO] 'COMMAND ARGS...' ['COMMAND ARGS...' ...]
// The goal holds for the commands after it (40 MB by default). After --vs the commands come in
// pairs, a screen at 480x800 and the same on a phone: the second's goal is RATIO times the
// first's peak in the same run (2: a phone of 1080x1920 within twice the small screen's), and
// its line tells the ratio. The exit status is 1 when a command passed its goal or did not end
// with status 0.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kGoalMb = 40;
constexpr long kSampleNs = 20'000'000;

struct Run {
  double peakMb = 0;       // VmHWM, or wait4's peak where the process ended between samples
  double filesMb = 0;      // at the sample of the highest RSS: resident pages of mapped files
  double anonymousMb = 0;  // and anonymous ones
  int status = -1;
};

std::vector<std::string> words(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The value in kB of `key` in a /proc file of "Key:   123 kB" lines; -1 when absent.
long field(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() &&
        line[key.size()] == ':')
      return std::atol(line.c_str() + key.size() + 1);
  return -1;
}

Run measure(const std::vector<std::string>& argv) {
  Run run;
  if (argv.empty()) return run;
  pid_t child = fork();
  if (child == 0) {
    // The program's own output (its log) would mix with the table.
    if (int null = open("/dev/null", O_WRONLY); null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  const std::string proc = "/proc/" + std::to_string(child);
  long highestRss = 0;
  for (;;) {
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, WNOHANG, &usage) == child) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      run.peakMb = std::max(run.peakMb, static_cast<double>(usage.ru_maxrss) / 1024);
      break;
    }
    long hwm = field(proc + "/status", "VmHWM");
    long rss = field(proc + "/smaps_rollup", "Rss");
    long anonymous = field(proc + "/smaps_rollup", "Anonymous");
    if (hwm > 0) run.peakMb = std::max(run.peakMb, static_cast<double>(hwm) / 1024);
    if (rss > highestRss && anonymous >= 0) {
      highestRss = rss;
      run.anonymousMb = static_cast<double>(anonymous) / 1024;
      run.filesMb = static_cast<double>(rss - anonymous) / 1024;
    }
    timespec pause{0, kSampleNs};
    nanosleep(&pause, nullptr);
  }
  return run;
}

// The end of a long command, where the script that names the screen stands.
std::string label(const std::string& command) {
  constexpr std::size_t kWidth = 56;
  return command.size() <= kWidth ? command : "..." + command.substr(command.size() - kWidth + 3);
}

}  // namespace

int main(int argc, char** argv) {
  double goal = kGoalMb;
  bool allMet = true;
  std::printf("%-56s %9s %11s %10s %9s %9s\n", "command", "peak MB", "goal", "", "files MB",
              "anon MB");
  double ratio = 0;       // after --vs: the second of each pair within this times the first
  double reference = -1;  // the first's peak, while its pair is measured
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--goal" && i + 1 < argc) {
      goal = std::atof(argv[++i]);
      continue;
    }
    if (std::string(argv[i]) == "--vs" && i + 1 < argc) {
      ratio = std::atof(argv[++i]);
      continue;
    }
    const bool second = ratio > 0 && reference >= 0;
    const double limit = second ? ratio * reference : goal;
    Run run = measure(words(argv[i]));
    bool met = run.status == 0 && run.peakMb <= limit;
    allMet = allMet && met;
    std::string verdict = run.status != 0 ? "exit " + std::to_string(run.status)
                          : met           ? "ok"
                                          : "OVER";
    if (second && reference > 0) {
      char times[32];
      std::snprintf(times, sizeof times, " %.2fx", run.peakMb / reference);
      verdict += times;
    }
    std::printf("%-56s %9.1f %6s%5.1f %10s %9.1f %9.1f\n", label(argv[i]).c_str(), run.peakMb,
                "<= ", limit, verdict.c_str(), run.filesMb, run.anonymousMb);
    std::fflush(stdout);
    reference = ratio > 0 && !second ? run.peakMb : -1;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: rss_meter [--goal MB] [--vs RATIO] 'COMMAND ARGS...' ...\n");
    return 2;
  }
  return allMet ? 0 : 1;
}
