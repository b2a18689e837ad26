// Running the built tool from the tests; its JSON is parsed with the tool's own reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "cli/cli_run.h"
#include "support/temp_ledger.h"

// The parent's environment, copied below so the child inherits it apart from the overrides.
extern char** environ;

namespace hb::test {

cli::json::Value CliResult::json() const {
  try {
    return cli::json::parse(out);
  } catch (const std::exception& e) {
    // The failure is non-fatal and shows both streams; the empty Value returned lets the test go
    // on to its own checks.
    ADD_FAILURE() << e.what() << "\n--- stdout ---\n" << out << "\n--- stderr ---\n" << err;
    return {};
  }
}

CliResult run_cli(const std::vector<std::string>& args,
                  const std::map<std::string, std::optional<std::string>>& env) {
  return run_program(std::string(HB_BUILD_DIR) + "/hearthbook-cli", args, env);
}

CliResult run_program(const std::string& exe, const std::vector<std::string>& args,
                      const std::map<std::string, std::optional<std::string>>& env) {
  // argv points into argv_text's strings, so argv_text must live until posix_spawn returns.
  std::vector<std::string> argv_text = {exe};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The tool never reaches the real home folder from a test: unless a test
  // says otherwise, its default ledger would land in a private folder.
  static const TempDir home;
  auto overrides = env;
  // try_emplace leaves alone a HOME or XDG_DATA_HOME that the test set, including a nullopt that
  // removes it.
  overrides.try_emplace("HOME", (home / "home").string());
  overrides.try_emplace("XDG_DATA_HOME", (home / "data").string());
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    // Inherited entries whose names are overridden are dropped, so no variable appears twice.
    if (!overrides.contains(name)) env_text.push_back(entry);
  }
  for (const auto& [name, value] : overrides) {
    // A nullopt value adds nothing, which removes that variable from the child's environment.
    if (value) env_text.push_back(name + "=" + *value);
  }
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write ends, or the reads below would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) throw std::runtime_error("cannot start " + exe + ": " + std::strerror(rc));

  CliResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  char buffer[65536];
  // Both pipes are polled together so the child never blocks on one full pipe while the parent
  // waits on the other.
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int k = 0; k < 2; ++k) {
      // POLLHUP is included so a closed pipe is read once more, returns 0 and gets closed.
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[k]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gets 128 plus the signal number; for example, SIGKILL (9) gives
  // 137.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

CliResult run_on(const std::string& ledger, std::vector<std::string> args) {
  // The tests' ledgers are made on first use, so each run may create one.
  args.insert(args.begin(), {"--ledger", ledger, "--create"});
  return run_cli(args);
}

}  // namespace hb::test
