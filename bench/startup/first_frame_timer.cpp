// Times programs from exec to their first frame: the moment each prints a line starting with
// "presented" (vexmap --first-frame does, as the bare SDL program does). The commands run in
// turn, RUNS times each, interleaved, so that a pair shares whatever load the machine has.
// For each: the median, least and most milliseconds to the first frame, and the median CPU
// time and peak RSS of the whole run.
//   first_frame_timer RUNS 'COMMAND ARGS...' ['COMMAND ARGS...' ...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

double monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Sample {
  double firstFrameMs = -1;  // -1: never presented
  double cpuMs = 0;
  double peakRssMb = 0;
};

std::vector<std::string> words(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

Sample runOnce(const std::vector<std::string>& argv) {
  Sample s;
  int out[2];
  if (argv.empty() || pipe(out) != 0) return s;
  double start = monotonicMs();
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  std::string line;
  char c = 0;
  while (read(out[0], &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (s.firstFrameMs < 0 && line.rfind("presented", 0) == 0)
      s.firstFrameMs = monotonicMs() - start;
    line.clear();
  }
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  s.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  s.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 2 ? std::atoi(argv[1]) : 0;
  if (runs < 1) {
    std::fprintf(stderr, "usage: first_frame_timer RUNS 'COMMAND ARGS...' ...\n");
    return 2;
  }
  std::vector<std::vector<Sample>> samples(static_cast<std::size_t>(argc - 2));
  for (int r = 0; r < runs; ++r)
    for (int i = 2; i < argc; ++i)
      samples[static_cast<std::size_t>(i - 2)].push_back(runOnce(words(argv[i])));
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    std::vector<double> first, cpu, rss;
    for (const Sample& s : samples[static_cast<std::size_t>(i - 2)]) {
      if (s.firstFrameMs >= 0) first.push_back(s.firstFrameMs);
      cpu.push_back(s.cpuMs);
      rss.push_back(s.peakRssMb);
    }
    if (first.size() != static_cast<std::size_t>(runs)) status = 1;  // a run never presented
    std::sort(first.begin(), first.end());
    std::printf(
        "%s\n  first frame ms: median %.1f min %.1f max %.1f (%zu of %d presented)\n"
        "  cpu ms per run: median %.1f; peak rss MB: median %.1f\n",
        argv[i], median(first), first.empty() ? 0 : first.front(), first.empty() ? 0 : first.back(),
        first.size(), runs, median(cpu), median(rss));
  }
  return status;
}
