// Ctrl-C and SIGTERM for the companions: the first such signal stops the
// child under way and wakes the loop that waits on StopWakeFd().
#ifndef PRSLOOM_SITE_WATCH_STOP_SIGNALS_H_
#define PRSLOOM_SITE_WATCH_STOP_SIGNALS_H_

namespace prsloom {

// Installs the handlers; false when the system refuses. With
// `secondEndsAtOnce`, a second signal ends the process at once with status
// 128+N, N being that signal.
bool InstallStopSignals(bool secondEndsAtOnce);

// A descriptor that becomes readable once a stop signal has come.
int StopWakeFd();

// The first stop signal that came, or 0.
int StopSignal();

}  // namespace prsloom

#endif  // PRSLOOM_SITE_WATCH_STOP_SIGNALS_H_
