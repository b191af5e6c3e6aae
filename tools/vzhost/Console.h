#pragma once
// vzhost's standard streams. Standard output carries results only: the
// library runs in the same process and prints to it too, so the process's
// file descriptor 1 is turned into a pipe read by a relay thread, which
// passes the library's output and log lines on to standard error, and
// results go to a copy of the original standard output. The relay also keeps
// the newest log lines, so a failure message can show the library's reason,
// and it keeps log lines off the progress line.
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vzh {

// One line of the library's Android log, as the log stand-in writes it.
struct LogLine {
  char priority = '?';  // V D I W E F
  std::string tag, text;
};

class Console {
 public:
  static Console& Get();  // the process's one console

  // Routes the streams and starts the relay; when VZ_LOG is unset or
  // "stderr" the library's log lines go through the relay as well.
  void Start();
  // Ends the relay and gives descriptor 1 and VZ_LOG back (before exec and
  // at exit).
  void Stop();

  FILE* Results() const { return m_results != nullptr ? m_results : stdout; }
  // Returns once everything written to descriptor 1 so far has been passed on.
  void Settle();

  // Progress is shown only when standard error is a terminal and the
  // command was not told to be quiet.
  void SetQuiet(bool quiet) { m_quiet = quiet; }
  bool ShowsProgress() const { return m_terminal && !m_quiet; }
  void Progress(const std::string& text);  // replaces the progress line
  void EndProgress();                      // leaves the last progress line standing
  // A whole line on standard error, or results, written below the progress line.
  void Message(const std::string& line);
  void PrintResult(const std::string& text);

  // Log lines seen so far; a mark for NewestLog.
  uint64_t Mark();
  // The newest log line after `mark` for which `match` holds.
  bool NewestLog(uint64_t mark, const std::function<bool(const LogLine&)>& match, LogLine* found);
  // Whether the relay sees the library's log lines (VZ_LOG was left to vzhost).
  bool SeesLog() const { return m_seesLog; }

 private:
  Console() = default;
  void Relay();
  void Pass(const std::string& line);
  void WriteBelowProgress(int fd, const std::string& text);  // m_screenLock held

  FILE* m_results = nullptr;
  int m_pipeWrite = -1, m_pipeRead = -1, m_stderr = 2;
  bool m_started = false, m_seesLog = false, m_terminal = false, m_quiet = false;
  std::thread m_relay;

  std::mutex m_screenLock;      // serialises writes to standard error; guards m_progressLine
  std::string m_progressLine;   // shown on the terminal's last row, or empty

  std::mutex m_stateLock;       // guards everything below
  std::condition_variable m_settled;
  uint64_t m_markersSent = 0, m_markersSeen = 0;
  uint64_t m_linesSeen = 0;
  std::deque<std::pair<uint64_t, LogLine>> m_recent;  // the newest log lines, by number
};

// Results on standard output, printf-style.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Raw result bytes; false when they could not be written.
bool WriteResult(const void* bytes, size_t count);

}  // namespace vzh
