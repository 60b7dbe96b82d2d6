// A case run in a child process of its own, so that a hang or an abort fails the test instead
// of stalling or ending the whole run, and the memory the case took on top of what the test
// process already held.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace zelkor::testing {

struct ForkedEnd {
  bool finished = false;  // false: still running when the time was up, then killed
  std::optional<int> signal;
  std::string text;   // what the case returned, or "threw: " and what it threw
  long grownKiB = 0;  // the rise of the child's peak resident memory during the case
  std::chrono::milliseconds elapsed{0};
};

inline long PeakResidentKiB() {
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs body in a child; a child still running after limit is killed.
inline ForkedEnd RunForked(const std::function<std::string()>& body,
                           std::chrono::milliseconds limit) {
  int pipeEnds[2];
  ForkedEnd end;
  if (::pipe(pipeEnds) != 0) return end;
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    const long before = PeakResidentKiB();
    std::string text;
    try {
      text = body();
    } catch (const std::exception& error) {
      text = std::string("threw: ") + error.what();
    }
    const std::string report = std::to_string(PeakResidentKiB() - before) + "\n" + text;
    for (std::size_t done = 0; done < report.size();) {
      const ssize_t put = ::write(pipeEnds[1], report.data() + done, report.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string report;
  int status = 0;
  for (;;) {
    char block[4096];
    struct pollfd ready {
      pipeEnds[0], POLLIN, 0
    };
    if (::poll(&ready, 1, 5) > 0) {
      const ssize_t got = ::read(pipeEnds[0], block, sizeof block);
      if (got > 0) report.append(block, static_cast<std::size_t>(got));
    }
    if (::waitpid(child, &status, WNOHANG) == child) {
      end.finished = true;
      break;
    }
    if (std::chrono::steady_clock::now() - started >= limit) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
  }
  for (char block[4096];;) {
    const ssize_t got = ::read(pipeEnds[0], block, sizeof block);
    if (got <= 0) break;
    report.append(block, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  end.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  if (end.finished && WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  const auto newline = report.find('\n');
  if (newline != std::string::npos) {
    end.grownKiB = std::stol(report.substr(0, newline));
    end.text = report.substr(newline + 1);
  }
  return end;
}

}  // namespace zelkor::testing
