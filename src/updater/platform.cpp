/*
 * Builds the Platform record the updater works through: the system kind, the release flag,
 * environment lookup, home and temporary folders, and function objects for finding the running
 * executable, starting and running programs, making shell links, sleeping and exiting.
 * native_platform fills it, and platform() keeps one instance per process and returns a non-const
 * reference to it. The Windows branch uses CreateProcessW and COM shell links; the POSIX branch
 * uses fork and exec with a close-on-exec pipe that carries a failed exec's errno back to the
 * parent.
 */
#include "updater/platform.h"

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "build_config.h"
#include "ledger/paths.h"

#ifdef _WIN32
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace hb::updater {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
std::wstring wide(const fs::path& p) { return p.wstring(); }

// Wraps in double quotes and puts a backslash before each inner quote; backslashes are left
// unchanged.
std::wstring quote_arg(const std::wstring& a) {
  std::wstring out = L"\"";
  for (wchar_t c : a) {
    if (c == L'"') out += L'\\';
    out += c;
  }
  return out + L"\"";
}

std::string start_detached_native(const fs::path& program, const std::vector<std::string>& args) {
  std::wstring line = quote_arg(wide(program));
  for (const auto& a : args) line += L" " + quote_arg(fs::path(a).wstring());
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  // DETACHED_PROCESS with CREATE_NO_WINDOW starts it without a console; both handles are closed at
  // once, so the process is not tracked.
  if (!CreateProcessW(wide(program).c_str(), line.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    return "CreateProcess failed with error " + std::to_string(GetLastError());
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

std::optional<int> run_native(const std::vector<std::string>& argv, int timeout_seconds, std::string& error) {
  std::wstring line;
  for (const auto& a : argv) line += (line.empty() ? L"" : L" ") + quote_arg(fs::path(a).wstring());
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  // With no application name, the first token of the line is found by the system's search rules,
  // as "taskkill" needs.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                      &pi)) {
    error = "CreateProcess failed with error " + std::to_string(GetLastError());
    return std::nullopt;
  }
  CloseHandle(pi.hThread);
  // The timeout is converted to milliseconds for the wait.
  const DWORD waited = WaitForSingleObject(pi.hProcess, static_cast<DWORD>(timeout_seconds) * 1000);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  if (waited != WAIT_OBJECT_0) {
    error = "timed out";
    return std::nullopt;
  }
  return static_cast<int>(code);
}

std::string make_shell_link_native(const fs::path& link, const fs::path& target, const fs::path& working_dir,
                                   const fs::path& icon) {
  // COM is uninitialised only if this call's initialisation succeeded, keeping the calls balanced.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* shell_link = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shell_link));
  std::string error;
  if (SUCCEEDED(hr)) {
    shell_link->SetPath(target.wstring().c_str());
    shell_link->SetWorkingDirectory(working_dir.wstring().c_str());
    shell_link->SetIconLocation(icon.wstring().c_str(), 0);
    IPersistFile* file = nullptr;
    hr = shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(hr)) {
      hr = file->Save(link.wstring().c_str(), TRUE);
      file->Release();
    }
    shell_link->Release();
  }
  // hr holds the result of the last of CoCreateInstance, QueryInterface or Save that ran.
  if (FAILED(hr)) error = "shell link failed with code " + std::to_string(static_cast<long>(hr));
  if (SUCCEEDED(init)) CoUninitialize();
  return error;
}

fs::path running_exe_native() {
  // 32768 wide characters cover long paths.
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return fs::absolute(fs::path(buffer));
}
#else
std::string start_detached_native(const fs::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  int report[2];
  // Both pipe ends close on exec, so a successful exec leaves the parent's read with end-of-file.
  if (pipe2(report, O_CLOEXEC) != 0) return std::strerror(errno);
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return std::strerror(errno);
  }
  if (child == 0) {
    // The child starts a new session and forks again, so the program is
    // nobody's child here and outlives this process and its terminal.
    setsid();
    const pid_t grandchild = fork();
    // The intermediate child exits at once, 1 if the second fork failed, else 0; the parent reaps
    // it below.
    if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    // Closes inherited descriptors 3 to 1023 except the pipe's write end.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != report[1]) close(fd);
    }
    // execv does not search PATH, so program must be a path.
    execv(argv[0], argv.data());
    const int e = errno;
    (void)!write(report[1], &e, sizeof(e));
    _exit(127);
  }
  close(report[1]);
  int status = 0;
  waitpid(child, &status, 0);
  int exec_errno = 0;
  // Blocks until the grandchild execs or exits: 0 bytes means success, a full int is the failed
  // exec's errno.
  const ssize_t got = read(report[0], &exec_errno, sizeof(exec_errno));
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof(exec_errno))) return std::strerror(exec_errno);
  // Catches a failed second fork, which writes nothing to the pipe.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "could not start a new process";
  return {};
}

std::optional<int> run_native(const std::vector<std::string>& argv_text, int timeout_seconds,
                              std::string& error) {
  // The copy gives execvp the mutable char pointers it takes.
  std::vector<std::string> copy = argv_text;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  const pid_t child = fork();
  if (child < 0) {
    error = std::strerror(errno);
    close(report[0]);
    close(report[1]);
    return std::nullopt;
  }
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    // execvp searches PATH for names such as "gio".
    execvp(argv[0], argv.data());
    const int e = errno;
    (void)!write(report[1], &e, sizeof(e));
    _exit(127);
  }
  close(report[1]);
  int exec_errno = 0;
  // Returns only once exec succeeded or failed, so the timeout counts from the program's start.
  const ssize_t got = read(report[0], &exec_errno, sizeof(exec_errno));
  close(report[0]);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  // Polls every 20 ms; past the deadline the child gets SIGKILL and is reaped.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      error = "timed out";
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (got == static_cast<ssize_t>(sizeof(exec_errno))) {
    error = std::strerror(exec_errno);
    return std::nullopt;
  }
  // A signal death maps to 128 plus its number: SIGKILL gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

fs::path running_exe_native() {
  std::error_code ec;
  // /proc/self/exe exists on Linux; elsewhere the error gives an empty path.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}
#endif

}  // namespace

Platform native_platform() {
  Platform p;
#if defined(_WIN32)
  p.system = System::Windows;
  p.make_shell_link = make_shell_link_native;
#elif defined(__APPLE__)
  // Without _WIN32 or __APPLE__ the system field keeps its default.
  p.system = System::MacOS;
#endif
  // Only the exact text "ON" makes a release build.
  p.release_build = std::string_view(HB_RELEASE_BUILD_FLAG) == "ON";
  const paths::Platform folders = paths::current_platform();
  p.getenv = folders.getenv;
  p.home = folders.home;
  std::error_code ec;
  // An error leaves the temporary folder empty.
  p.temp_dir = fs::temp_directory_path(ec);
  p.running_exe = running_exe_native;
  p.start_detached = start_detached_native;
  p.run = run_native;
  p.sleep = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
  // std::_Exit ends the process without destructors, atexit handlers or stream flushing.
  p.exit_now = [](int status) { std::_Exit(status); };
  // Outside Windows a stub reports an error, so make_shell_link can always be called.
  if (!p.make_shell_link) {
    p.make_shell_link = [](const fs::path&, const fs::path&, const fs::path&, const fs::path&) {
      return std::string("shell links exist only on Windows");
    };
  }
  return p;
}

Platform& platform() {
  // Built once on first use; initialisation of a function-local static is thread-safe.
  static Platform current = native_platform();
  return current;
}

fs::path platform_config_dir(const Platform& p) {
  // The configuration folder is derived from this Platform's fields, not the native one, so a
  // modified Platform changes where update.log goes.
  return paths::config_dir_for({.windows = p.system == System::Windows, .getenv = p.getenv, .home = p.home});
}

}  // namespace hb::updater
