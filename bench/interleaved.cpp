// Runs commands in turn, each once per round, and prints each one's median wall time with
// its quartiles: on a machine whose speed drifts, commands measured in alternation see
// the same drift, where hyperfine measures one command's runs and then the next's.
// Usage: interleaved ROUNDS COMMAND [ARGS...] [-- COMMAND [ARGS...]]...
// Standard output and standard error of the commands go to /dev/null.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Wall time of one run in milliseconds, or a negative value when it could not be started.
double run_once(const std::vector<char*>& argv, const posix_spawn_file_actions_t& quiet) {
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: interleaved ROUNDS COMMAND [ARGS...] [-- COMMAND [ARGS...]]...\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  if (rounds < 1) {
    std::fprintf(stderr, "interleaved: ROUNDS must be a positive number\n");
    return 2;
  }
  std::vector<std::vector<char*>> commands(1);
  for (int i = 2; i < argc; ++i) {
    if (std::string(argv[i]) == "--") {
      commands.emplace_back();
    } else {
      commands.back().push_back(argv[i]);
    }
  }
  for (auto& command : commands) {
    if (command.empty()) {
      std::fprintf(stderr, "interleaved: an empty command\n");
      return 2;
    }
    command.push_back(nullptr);
  }
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);

  std::vector<std::vector<double>> times(commands.size());
  for (int round = -3; round < rounds; ++round) {  // three rounds of warm-up
    for (std::size_t k = 0; k < commands.size(); ++k) {
      // Each round starts with the next command, so that none always runs first.
      const std::size_t c = (static_cast<std::size_t>(round + 3) + k) % commands.size();
      const double ms = run_once(commands[c], quiet);
      if (ms < 0) {
        std::fprintf(stderr, "interleaved: cannot run %s\n", commands[c][0]);
        return 1;
      }
      if (round >= 0) times[c].push_back(ms);
    }
  }
  for (std::size_t c = 0; c < commands.size(); ++c) {
    auto& t = times[c];
    std::sort(t.begin(), t.end());
    std::string line;
    for (char* const* word = commands[c].data(); *word != nullptr; ++word)
      line += std::string(line.empty() ? "" : " ") + *word;
    std::printf("median %7.2f ms  (quartiles %.2f to %.2f)  %s\n", t[t.size() / 2], t[t.size() / 4],
                t[t.size() * 3 / 4], line.c_str());
  }
  return 0;
}
