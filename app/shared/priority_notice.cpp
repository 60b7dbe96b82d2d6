/*
 * Writes the warnings an operator sees when the real-time settings were not obtained.
 * ReportPriorityRefusal reads back the thread's priority and prints one fixed English line when it
 * is not time-critical. ReportRealTimeDiscipline prints up to two translated lines, one for a
 * memory lock that was refused and one for throttling settings that could not be read; its second
 * overload takes both facts from a RealTimeDiscipline. Each returns whether it wrote anything.
 */
#include "app/shared/priority_notice.h"

#include "image_files/file_paths.h"

namespace zelkor {

bool ReportPriorityRefusal(TimingServices& timing, const std::string& programPath,
                           std::ostream& out) {
  // The priority was just requested; reading back time-critical means it was granted, so nothing
  // is said.
  if (timing.GetThreadPriority() == THREAD_PRIORITY_TIME_CRITICAL) return false;
  // The prefix uses the bare file name, but the setcap command carries the full path so it can be
  // run as printed.
  out << FileNameOf(programPath)
      << ": real-time priority was refused, so other programs may stretch the board's waits"
         " (they are never cut short). To allow it, put the operator in group lp and install"
         " zelkor-rtprio.conf as /etc/security/limits.d/zelkor-rtprio.conf, then log in again;"
         " or give the program the capability: sudo setcap cap_sys_nice+ep "
      << programPath << '\n';
  return true;
}

bool ReportRealTimeDiscipline(const std::optional<std::string>& memoryLockRefusal,
                              bool throttleSettingsRead, const std::string& programPath,
                              const Words& words, std::ostream& out) {
  const std::string program = FileNameOf(programPath);
  bool said = false;
  // The two checks are independent: both lines may be printed, the memory lock first.
  if (memoryLockRefusal) {
    out << words.Format(
               "{program}: the memory could not be locked ({reason}), so a page fault may "
               "stretch a programming pulse. To allow it, put the operator in group lp and "
               "install zelkor-rtprio.conf as /etc/security/limits.d/zelkor-rtprio.conf, then "
               "log in again; or give the program the capability: sudo setcap "
               "cap_sys_nice,cap_ipc_lock+ep {path}",
               fmt::arg("program", program), fmt::arg("reason", *memoryLockRefusal),
               fmt::arg("path", programPath))
        << '\n';
    said = true;
  }
  if (!throttleSettingsRead) {
    // The defaults are named through kDefaultRtRuntimeUs and kDefaultRtPeriodUs, so the text stays
    // in step with the values the pauses fall back to.
    out << words.Format(
               "{program}: {dir}/sched_rt_period_us and sched_rt_runtime_us could not be read; "
               "the pauses that keep real-time throttling out of the pulses follow the kernel's "
               "defaults ({runtime} of every {period} us)",
               fmt::arg("program", program), fmt::arg("dir", kRtSettingsDir),
               fmt::arg("runtime", kDefaultRtRuntimeUs), fmt::arg("period", kDefaultRtPeriodUs))
        << '\n';
    said = true;
  }
  return said;
}

bool ReportRealTimeDiscipline(const RealTimeDiscipline& discipline, const std::string& programPath,
                              const Words& words, std::ostream& out) {
  return ReportRealTimeDiscipline(discipline.MemoryLockRefusal(), discipline.ThrottleSettingsRead(),
                                  programPath, words, out);
}

}  // namespace zelkor
