// The desktop program as the user meets it: from starting it to its first
// window, and from quitting to the process gone, on a copy of each benchmark
// ledger, against the same on an empty ledger in the same run. The window is
// taken as up when the program has saved its picture (--screenshot, offscreen),
// which it does as soon as the first window is built.
//
// Two states of the ledger: "as left" is the everyday start (the file was
// checked and snapshotted earlier today, nothing owed); "unchecked" is a file
// whose record of its last check was lost and that has no snapshot for today,
// so the full check and the daily snapshot are owed.
#include "cases.h"

#ifdef HB_BENCH_UI
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace hb::bench {
namespace {

namespace fs = std::filesystem;

// The program beside this one, or HB_BENCH_DESKTOP (another build, to compare with).
fs::path desktop_path() {
  if (const char* other = std::getenv("HB_BENCH_DESKTOP")) return other;
  return fs::read_symlink("/proc/self/exe").parent_path() / "hearthbook";
}

// A data folder of the program's own for one ledger (kept between runs).
struct Home {
  fs::path root;
  [[nodiscard]] fs::path data() const { return root / "data"; }
  [[nodiscard]] fs::path ledger() const { return data() / "hearthbook" / "hearthbook.db"; }
  [[nodiscard]] fs::path backups() const { return data() / "hearthbook" / "backups"; }
  [[nodiscard]] fs::path picture() const { return root / "shots" / "first.png"; }
};

// The program started on `home`, running until reap().
struct Running {
  pid_t pid = -1;
  int watch = -1;
};

Running& running() {
  static Running r;
  return r;
}

void reap() {
  Running& r = running();
  if (r.pid > 0) {
    int status = 0;
    waitpid(r.pid, &status, 0);
    r.pid = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("hearthbook failed");
  }
  if (r.watch >= 0) close(r.watch);
  r.watch = -1;
}

// Starts the program on `home` and returns once its first window is saved.
void start_until_window(const Home& home) {
  reap();
  fs::create_directories(home.picture().parent_path());
  fs::remove(home.picture());
  fs::create_directories(home.root / "runtime");
  fs::permissions(home.root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  Running& r = running();
  r.watch = inotify_init1(IN_CLOEXEC);
  if (r.watch < 0 || inotify_add_watch(r.watch, home.picture().parent_path().c_str(), IN_CLOSE_WRITE) < 0)
    throw std::runtime_error("cannot watch for the first window");

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    for (const char* drop : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "HOME=", "XDG_DATA_HOME=",
                             "XDG_RUNTIME_DIR=", "HEARTHBOOK_"}) {
      if (entry.rfind(drop, 0) == 0) goto skip;
    }
    env.push_back(entry);
  skip:;
  }
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("HOME=" + (home.root / "home").string());
  env.push_back("XDG_DATA_HOME=" + home.data().string());
  env.push_back("XDG_RUNTIME_DIR=" + (home.root / "runtime").string());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string exe = desktop_path().string();
  const std::string shot = "--screenshot=" + home.picture().string();
  char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(shot.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawn(&r.pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    r.pid = -1;
    throw std::runtime_error("hearthbook could not be started");
  }
  const std::string name = home.picture().filename().string();
  for (;;) {
    pollfd p{r.watch, POLLIN, 0};
    if (poll(&p, 1, 200) > 0) {
      alignas(inotify_event) char buffer[4096];
      const ssize_t n = read(r.watch, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && name == event->name) return;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    int status = 0;
    if (waitpid(r.pid, &status, WNOHANG) == r.pid) {
      r.pid = -1;
      throw std::runtime_error("hearthbook ended before its first window");
    }
  }
}

// The copy of `size`'s ledger the program runs on, made once and then left
// as an everyday start finds it: checked, with today's snapshot.
Home home_for(Env& e, bool empty) {
  const std::string build = std::getenv("HB_BENCH_DESKTOP") ? "other-" : "";
  Home home{data_dir() / ("desktop-" + build + (empty ? std::string("empty") : e.size.name))};
  if (!fs::exists(home.ledger())) {
    fs::create_directories(home.ledger().parent_path());
    if (!empty) {
      const fs::path part = fs::path(home.ledger()).concat(".part");
      fs::copy_file(e.data.ledger, part, fs::copy_options::overwrite_existing);
      fs::rename(part, home.ledger());
    }
  }
  return home;
}

void settle(const Home& home) {
  // One run that does whatever is owed, untimed; the snapshots it leaves
  // are not the program's business here and only fill the disk.
  start_until_window(home);
  reap();
}

void as_left(const Home& home) {
  static std::vector<fs::path> settled;
  if (std::find(settled.begin(), settled.end(), home.root) == settled.end()) {
    settle(home);
    settled.push_back(home.root);
  }
}

void unchecked(const Home& home) {
  as_left(home);
  fs::remove(fs::path(home.ledger()).concat(".verified"));
  fs::remove_all(home.backups());
}

Case desktop_case(const std::string& name, const std::function<void(const Home&)>& state, bool quit) {
  Case c;
  c.name = name;
  c.measure_memory = false;
  c.judged_at_every_size = true;
  c.target = quit ? "< 1 s" : "";
  if (!quit) c.ratio_at = {{"100k", 2.0}, {"1m", 4.0}};
  // The floor is always the everyday start of an empty ledger.
  const auto prepare = [state](Env& e, bool empty) {
    reap();
    if (empty) {
      as_left(home_for(e, true));
    } else {
      state(home_for(e, false));
    }
  };
  if (!quit) {
    c.before = [prepare](Env& e) { prepare(e, false); };
    c.before_floor = [prepare](Env& e) { prepare(e, true); };
    c.run = [](Env& e) { start_until_window(home_for(e, false)); };
    c.floor = [](Env& e) { start_until_window(home_for(e, true)); };
  } else {
    // The program quits by itself right after saving its picture: from then
    // to its end is the quit.
    c.before = [prepare](Env& e) {
      prepare(e, false);
      start_until_window(home_for(e, false));
    };
    c.before_floor = [prepare](Env& e) {
      prepare(e, true);
      start_until_window(home_for(e, true));
    };
    c.run = [](Env&) { reap(); };
    c.floor = [](Env&) { reap(); };
    c.max_seconds = 1.0;
    c.judged_at = "1m";
  }
  c.after = [](Env&) { reap(); };
  return c;
}

}  // namespace

std::vector<Case> desktop_cases() {
  return {
      desktop_case("desktop start to first window, as left", as_left, false),
      desktop_case("desktop start to first window, unchecked", unchecked, false),
      desktop_case("desktop quit, nothing changed", as_left, true),
  };
}

}  // namespace hb::bench

#else

namespace hb::bench {
std::vector<Case> desktop_cases() { return {}; }
}  // namespace hb::bench

#endif
