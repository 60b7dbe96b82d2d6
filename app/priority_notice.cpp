/*
 * Writes a notice to the given stream when the thread did not get time-critical priority, and
 * returns whether it wrote one.
 */
#include "app/priority_notice.h"

#include "image/file_paths.h"

namespace zelkor {

bool ReportPriorityRefusal(TimingServices& timing, const std::string& programPath,
                           std::ostream& out) {
  // Returns false without writing anything when the priority was granted.
  if (timing.GetThreadPriority() == THREAD_PRIORITY_TIME_CRITICAL) return false;
  out << FileNameOf(programPath)
      << ": real-time priority was refused, so other programs may stretch the board's waits"
         " (they are never cut short). To allow it, put the operator in group lp and install"
         " zelkor-rtprio.conf as /etc/security/limits.d/zelkor-rtprio.conf, then log in again;"
         " or give the program the capability: sudo setcap cap_sys_nice+ep "
      << programPath << '\n';
  return true;
}

}  // namespace zelkor
