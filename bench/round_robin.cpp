// Times commands round robin: each round runs every command once, in turn,
// so that a machine whose speed drifts weighs on all of them alike. For each
// vx binary it runs "VX /f:INPUT"; an argument holding spaces is run as a
// whole command line; `cat INPUT` and `cp STEM.sdf STEM.copy.sdf` (the floor)
// close every round. Prints each command's median, minimum and quartiles of
// the wall time from spawn to exit, and each one's median over the floor's.
//
// usage: round_robin ROUNDS WORKDIR INPUT VX|"COMMAND LINE"...
//   (build: g++ -O2 -o /tmp/round_robin bench/round_robin.cpp)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::string name;
  std::vector<std::string> words;
};

// The words of a command line split at its spaces.
std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at <= line.size()) {
    std::size_t space = line.find(' ', at);
    if (space == std::string::npos) space = line.size();
    if (space > at) words.push_back(line.substr(at, space - at));
    at = space + 1;
  }
  return words;
}

// The file name part of a path.
std::string baseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Milliseconds from spawning the command, its output to /dev/null, to its exit; -1 when it cannot be spawned.
double timeOnce(const Command& command) {
  std::vector<char*> arguments;
  for (const std::string& word : command.words) arguments.push_back(const_cast<char*>(word.c_str()));
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  int spawned = posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The value at fraction (0 to 1) of the sorted times.
double at(const std::vector<double>& sorted, double fraction) {
  return sorted[static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: round_robin ROUNDS WORKDIR INPUT VX|\"COMMAND LINE\"...\n");
    return 2;
  }
  int rounds = std::max(1, std::atoi(argv[1]));
  if (chdir(argv[2]) != 0) {
    std::fprintf(stderr, "round_robin: cannot enter %s\n", argv[2]);
    return 2;
  }
  std::string input = argv[3];
  std::string stem = input.substr(0, input.rfind('.'));
  std::vector<Command> commands;
  for (int index = 4; index < argc; ++index) {
    std::string argument = argv[index];
    if (argument.find(' ') != std::string::npos) {
      std::vector<std::string> words = splitWords(argument);
      commands.push_back({baseName(words[0]), words});
    } else {
      commands.push_back({baseName(argument), {argument, "/f:" + input}});
    }
  }
  commands.push_back({"cat", {"cat", input}});
  commands.push_back({"cp", {"cp", stem + ".sdf", stem + ".copy.sdf"}});
  constexpr int kWarmUpRounds = 3;
  std::vector<std::vector<double>> times(commands.size());
  for (int round = 0; round < rounds + kWarmUpRounds; ++round) {
    for (std::size_t index = 0; index < commands.size(); ++index) {
      double milliseconds = timeOnce(commands[index]);
      if (milliseconds < 0) {
        std::fprintf(stderr, "round_robin: cannot run %s\n", commands[index].words[0].c_str());
        return 1;
      }
      if (round >= kWarmUpRounds) times[index].push_back(milliseconds);
    }
  }
  std::vector<double> medians;
  for (std::size_t index = 0; index < commands.size(); ++index) {
    std::vector<double>& sorted = times[index];
    std::sort(sorted.begin(), sorted.end());
    medians.push_back(at(sorted, 0.5));
    std::printf("%-14s median %8.2f ms  min %8.2f  q1 %8.2f  q3 %8.2f\n", commands[index].name.c_str(), at(sorted, 0.5),
                sorted.front(), at(sorted, 0.25), at(sorted, 0.75));
  }
  double floor = medians[medians.size() - 2] + medians[medians.size() - 1];
  for (std::size_t index = 0; index + 2 < commands.size(); ++index) {
    std::printf("%-14s median over the floor (cat + cp) %.2f\n", commands[index].name.c_str(), medians[index] / floor);
  }
  return 0;
}
