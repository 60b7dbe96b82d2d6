// One of the built programs run as a process of its own, as a user or a script would run it:
// its output and its end (exit code or signal) as the test sees them, never waited on for
// longer than the test allows.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zelkor::testing {

struct ProcessEnd {
  bool finished = false;  // false: still running when the time was up, then killed
  std::optional<int> exitCode;
  std::optional<int> signal;
  std::string out;
  std::string err;
  std::chrono::milliseconds elapsed{0};
  long peakResidentKiB = 0;  // the most memory the process held at once
};

// Where the process's standard input and output come from, when not from /dev/null and the
// file the test reads back.
struct ChildStreams {
  enum class Input { Null, Closed, Descriptor };
  Input input = Input::Null;
  int inputFd = -1;           // the test's end to read from, with Input::Descriptor
  int outputFd = -1;          // the test's end to write to instead of the file; -1: the file
  bool outputClosed = false;  // started with standard output closed, as `>&-` does
};

class ChildProcess {
 public:
  // env: variables to set (an empty value removes one).
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {}, const ChildStreams& streams = {})
      : outPath_(TemporaryName("out")), errPath_(TemporaryName("err")) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const auto eq = entry.find('=');
      if (eq != std::string::npos) variables[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        variables.erase(name);
      } else {
        variables[name] = value;
      }
    }
    std::vector<std::string> envp;
    for (const auto& [name, value] : variables) envp.push_back(name + "=" + value);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    switch (streams.input) {
      case ChildStreams::Input::Null:
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        break;
      case ChildStreams::Input::Closed:
        posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
        break;
      case ChildStreams::Input::Descriptor:
        posix_spawn_file_actions_adddup2(&actions, streams.inputFd, STDIN_FILENO);
        break;
    }
    if (streams.outputClosed) {
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    } else if (streams.outputFd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, streams.outputFd, STDOUT_FILENO);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const auto argvPointers = Pointers(argv);
    const auto envPointers = Pointers(envp);
    started_ = std::chrono::steady_clock::now();
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argvPointers.data(),
                    envPointers.data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }

  ~ChildProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove(outPath_);
    std::filesystem::remove(errPath_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Whether the process has ended, without taking its end from Wait.
  bool Ended() const {
    siginfo_t info{};
    return pid_ > 0 &&
           ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  }
  void Signal(int signal) const {
    if (pid_ > 0) ::kill(pid_, signal);
  }

  // Waits at most limit; a process still running then is killed and reported unfinished.
  ProcessEnd Wait(std::chrono::milliseconds limit) {
    ProcessEnd end;
    int status = 0;
    struct rusage usage {};
    const auto deadline = started_ + limit;
    while (pid_ > 0) {
      const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
      if (done == pid_) {
        end.finished = true;
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    end.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started_);
    pid_ = -1;
    if (end.finished) end.peakResidentKiB = usage.ru_maxrss;
    if (end.finished && WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    if (end.finished && WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    end.out = ReadAll(outPath_);
    end.err = ReadAll(errPath_);
    return end;
  }

  // What the process has written to standard error and output so far.
  std::string ErrorsSoFar() const { return ReadAll(errPath_); }
  std::string OutputSoFar() const { return ReadAll(outPath_); }

 private:
  static std::string TemporaryName(const char* what) {
    static int serial = 0;
    return (std::filesystem::temp_directory_path() / ("zelkor-child-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(++serial) + "." + what))
        .string();
  }
  static std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string outPath_;
  std::string errPath_;
  pid_t pid_ = -1;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace zelkor::testing
