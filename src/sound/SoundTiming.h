#pragma once

namespace vz {
// Periodic playback steps from SIGALRM, for an embedder: nothing in the
// library calls these. The handler itself only requests a step; the step runs
// on a worker thread ("sAlarmThread"), because locking, decoding and a
// blocking device write are not safe inside a signal handler.

class PcmSource;

namespace sound {
// The alarm step feeds the source registered last, until it unregisters; a
// sound object registers when it is made and unregisters when it goes.
void RegisterAlarmTarget(PcmSource* source);
void UnregisterAlarmTarget(PcmSource* source);
}  // namespace sound

// Exported, but bound inside the library ("protected"): a host executable
// that exports its own copies (a static build of the same code) does not
// take the library's place, and regtimer installs this library's sigalarm.
#define VZ_EXPORT_C extern "C" __attribute__((visibility("protected")))

// Installs sigalarm for SIGALRM and starts ITIMER_REAL with this period;
// -1 when the handler cannot be installed, else the setitimer result.
VZ_EXPORT_C int regtimer(int microseconds);
// Requests one step of the alarm target unless one is still pending or
// running, or the target is paused.
VZ_EXPORT_C void sigalarm(int signal);
VZ_EXPORT_C void SetSoundTimerInterval(int interval);
VZ_EXPORT_C int GetSoundTimerInterval();
// Milliseconds since the first call.
VZ_EXPORT_C long GetTime();

VZ_EXPORT_C int g_tick_int;
VZ_EXPORT_C char g_int_enabled;
VZ_EXPORT_C int g_ticks;

#undef VZ_EXPORT_C

}  // namespace vz
