// Measures what a program costs while it shows a static screen: it starts each command, lets it
// settle, then counts over a window the context switches of all its threads (voluntary and
// involuntary: each is a wake-up) and its CPU time, and prints them per second beside the goals.
//   idle_meter SETTLE_S MEASURE_S [--goals WAKES CPU] 'COMMAND ARGS...' ['COMMAND ARGS...' ...]
// `--goals` sets the goals of the commands after it (a screen that moves has its own CPU goal
// and none for wake-ups: "-" for no goal); a static screen's are the defaults.
// IDLE_METER_ALSO=PID counts another process in each figure too: the sound server, which
// works for as long as the program keeps its device open.
// Each command must still run at the end of the window (a script that waits long enough).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kWakeGoal = 1.0;   // wake-ups per second, all threads, of a static screen
constexpr double kCpuGoal = 0.005;  // CPU-seconds per second of a static screen
constexpr double kNoGoal = -1;

struct Goals {
  double wakes = kWakeGoal;
  double cpu = kCpuGoal;
};

// A goal as given after --goals: a number of 0 or more, or "-" for none.
bool parseGoal(const char* text, double* goal) {
  if (std::string(text) == "-") {
    *goal = kNoGoal;
    return true;
  }
  char* end = nullptr;
  *goal = std::strtod(text, &end);
  return end != text && *end == '\0' && *goal >= 0;
}

std::string goalText(double goal, int decimals) {
  if (goal == kNoGoal) return "-";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "<= %.*f", decimals, goal);
  return buffer;
}

// The end of a long command, where the script that says which screen it is stands.
std::string label(const std::string& command) {
  constexpr std::size_t kWidth = 64;
  return command.size() <= kWidth ? command : "..." + command.substr(command.size() - kWidth + 3);
}

bool meets(double value, double goal) {
  return goal == kNoGoal || value <= goal;
}

struct Sample {
  long switches = 0;
  double cpuS = 0;
  bool alive = false;
};

long switchesOf(const std::string& statusFile) {
  std::ifstream in(statusFile);
  long total = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find("ctxt_switches:") != std::string::npos)
      total += std::atol(line.substr(line.find(':') + 1).c_str());
  return total;
}

Sample sample(pid_t pid) {
  Sample s;
  std::string dir = "/proc/" + std::to_string(pid);
  std::ifstream stat(dir + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return s;
  std::istringstream fields(text.substr(close + 2));
  std::vector<std::string> f;
  for (std::string w; fields >> w;) f.push_back(w);
  if (f.size() < 13 || f[0] == "Z") return s;
  // utime and stime are the 14th and 15th fields of the line, the 12th and 13th after "(comm)".
  s.cpuS = (std::atof(f[11].c_str()) + std::atof(f[12].c_str())) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
  if (DIR* tasks = opendir((dir + "/task").c_str())) {
    while (dirent* e = readdir(tasks))
      if (e->d_name[0] != '.') s.switches += switchesOf(dir + "/task/" + e->d_name + "/status");
    closedir(tasks);
  }
  s.alive = true;
  return s;
}

void sleepSeconds(double s) {
  timespec ts{static_cast<time_t>(s), static_cast<long>((s - static_cast<long>(s)) * 1e9)};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

pid_t launch(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) return -1;
  pid_t child = fork();
  if (child == 0) {
    // Its log would bury the figures.
    if (int null = open("/dev/null", O_WRONLY); null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s SETTLE_S MEASURE_S 'COMMAND ARGS...' ...\n", argv[0]);
    return 2;
  }
  double settle = std::atof(argv[1]), window = std::atof(argv[2]);
  if (settle < 0 || window <= 0) {
    std::fprintf(stderr, "%s: SETTLE_S must be 0 or more and MEASURE_S more than 0\n", argv[0]);
    return 2;
  }
  const char* alsoText = std::getenv("IDLE_METER_ALSO");
  pid_t also = alsoText ? static_cast<pid_t>(std::atol(alsoText)) : 0;
  int status = 0;
  std::printf("%-64s %12s %8s %12s %8s\n", "command", "wake-ups/s", "goal", "CPU-s/s", "goal");
  Goals goals;
  for (int i = 3; i < argc; ++i) {
    if (std::string(argv[i]) == "--goals") {
      if (i + 2 >= argc || !parseGoal(argv[i + 1], &goals.wakes) ||
          !parseGoal(argv[i + 2], &goals.cpu)) {
        std::fprintf(stderr, "%s: --goals takes two goals, each a number or -\n", argv[0]);
        return 2;
      }
      i += 2;
      continue;
    }
    pid_t child = launch(argv[i]);
    if (child < 0) return 2;
    sleepSeconds(settle);
    Sample a = sample(child);
    Sample serverA = also > 0 ? sample(also) : Sample{};
    sleepSeconds(window);
    Sample b = sample(child);
    Sample serverB = also > 0 ? sample(also) : Sample{};
    b.switches += serverB.switches - serverA.switches;
    b.cpuS += serverB.cpuS - serverA.cpuS;
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    if (!a.alive || !b.alive) {
      std::printf("%-64s ended before the window did\n", label(argv[i]).c_str());
      status = 1;
      continue;
    }
    double wakes = static_cast<double>(b.switches - a.switches) / window;
    double cpu = (b.cpuS - a.cpuS) / window;
    std::printf("%-64s %12.1f %8s %12.4f %8s\n", label(argv[i]).c_str(), wakes,
                goalText(goals.wakes, 0).c_str(), cpu, goalText(goals.cpu, 3).c_str());
    if (!meets(wakes, goals.wakes) || !meets(cpu, goals.cpu)) status = 1;
  }
  return status;
}
