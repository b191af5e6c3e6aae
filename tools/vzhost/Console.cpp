/*
 * Sends everything written to standard output through a pipe to a relay thread, which passes it
 * line by line to standard error, while results go to a saved copy of the original standard
 * output. Lines in log form are also kept, numbered, for NewestLog. Settle pushes a numbered
 * marker through the same pipe and waits for it, so earlier output is shown before a message or
 * result. m_stateLock guards the markers and kept lines, m_screenLock the progress line and the
 * writes around it.
 */
#include "vzhost/Console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vzh {

namespace {

// A marker line the relay answers instead of passing on: the record
// separator, the marker's number, a line feed. Number 0 ends the relay.
const char kMarker = '\x1e';
// Older lines are dropped, so NewestLog cannot find a line once 256 newer ones have been logged.
const size_t kRecentLines = 256;
// The line form of the log stand-in: "MS TID P/TAG: TEXT".
bool ParseLogLine(const std::string& line, LogLine* out) {
  // Skips the two number fields, which may be padded with spaces. "1234 56 I/audio: ready" gives
  // priority I, tag "audio" and text "ready".
  size_t at = 0;
  for (int field = 0; field < 2; ++field) {
    while (at < line.size() && line[at] == ' ') ++at;
    size_t digits = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    if (at == digits || at >= line.size() || line[at] != ' ') return false;
  }
  ++at;
  if (at + 2 > line.size() || line[at + 1] != '/' || std::strchr("VDIWEF", line[at]) == nullptr)
    return false;
  // The first ": " ends the tag, so a tag may hold a bare colon and the text may hold further ":
  // ".
  size_t colon = line.find(": ", at + 2);
  if (colon == std::string::npos) return false;
  out->priority = line[at];
  out->tag = line.substr(at + 2, colon - at - 2);
  out->text = line.substr(colon + 2);
  return true;
}

// Continues after short writes and interrupts; on any other error the rest of the text is dropped
// without a report.
void WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void WriteMarker(int fd, uint64_t number) {
  // Sent as one string: a pipe keeps so short a write whole, so no other writer's bytes land
  // inside the marker.
  WriteAll(fd, std::string(1, kMarker) + std::to_string(number) + "\n");
}

const char kClearRow[] = "\r\033[K";

}  // namespace

Console& Console::Get() {
  static Console console;
  return console;
}

void Console::Start() {
  if (m_started) return;
  // Text buffered so far must leave before descriptor 1 is redirected, or it would end up in the
  // relay.
  std::fflush(stdout);
  // The copy is numbered 3 or higher, clear of the standard descriptors, and is closed in programs
  // started by exec.
  int results = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  int ends[2];
  if (results < 0 || pipe2(ends, O_CLOEXEC) != 0) {
    if (results >= 0) close(results);
    return;  // results and the library's output then share standard output
  }
  m_results = fdopen(results, "w");
  m_pipeRead = ends[0];
  m_pipeWrite = ends[1];
  dup2(m_pipeWrite, STDOUT_FILENO);  // the library's printf now feeds the relay
  // Whole lines, so the relay rarely sees half of one next to a log line.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const char* log = std::getenv("VZ_LOG");
  if (log == nullptr || *log == '\0' || std::strcmp(log, "stderr") == 0) {
    // Descriptor 1 leads into the relay, here and in every vzhost started
    // from here (those relay into this one).
    setenv("VZ_LOG", "/dev/fd/1", 1);
    m_seesLog = true;
  }
  m_terminal = isatty(m_stderr) == 1;
  m_started = true;
  m_relay = std::thread(&Console::Relay, this);
}

void Console::Stop() {
  if (!m_started) return;
  std::fflush(stdout);
  // A marker ends the relay because closing m_pipeWrite would not: descriptor 1, and perhaps child
  // processes, still hold the write end, so read would see no end of file.
  WriteMarker(m_pipeWrite, 0);
  m_relay.join();
  std::fflush(m_results);
  dup2(fileno(m_results), STDOUT_FILENO);
  std::fclose(m_results);
  m_results = nullptr;
  close(m_pipeRead);
  close(m_pipeWrite);
  if (m_seesLog) unsetenv("VZ_LOG");
  m_seesLog = false;
  m_started = false;
}

void Console::Settle() {
  if (!m_started) return;
  std::fflush(stdout);
  uint64_t number;
  {
    // The lock is released before the write. A full pipe blocks the writer, and the relay needs
    // this lock to record log lines and go on draining.
    std::lock_guard<std::mutex> hold(m_stateLock);
    number = ++m_markersSent;
  }
  WriteMarker(m_pipeWrite, number);
  std::unique_lock<std::mutex> hold(m_stateLock);
  // Bounded, so a relay stuck on a blocked standard error cannot hang vzhost.
  m_settled.wait_for(hold, std::chrono::seconds(2), [&] { return m_markersSeen >= number; });
}

void Console::Relay() {
  std::string pending;
  std::vector<char> chunk(8192);
  for (;;) {
    ssize_t n = read(m_pipeRead, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(chunk.data(), static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      size_t marker = line.find(kMarker);
      if (marker == std::string::npos) {
        Pass(line);
        continue;
      }
      // A marker written into the middle of another writer's line: that
      // line goes on after the marker.
      uint64_t number = std::strtoull(line.c_str() + marker + 1, nullptr, 10);
      // With "abc", marker 7 and then "def" in the pipe, "abc" goes back in front and the line
      // passes as "abcdef".
      pending.insert(0, line.substr(0, marker));
      if (number == 0) {
        if (!pending.empty()) Pass(pending);
        return;
      }
      std::lock_guard<std::mutex> hold(m_stateLock);
      m_markersSeen = number;
      m_settled.notify_all();
    }
  }
}

void Console::Pass(const std::string& line) {
  LogLine log;
  if (ParseLogLine(line, &log)) {
    std::lock_guard<std::mutex> hold(m_stateLock);
    // Numbers start at 1, so a mark of 0 lies before every line.
    m_recent.emplace_back(++m_linesSeen, log);
    if (m_recent.size() > kRecentLines) m_recent.pop_front();
  }
  std::lock_guard<std::mutex> hold(m_screenLock);
  WriteBelowProgress(m_stderr, line + "\n");
}

// The caller holds m_screenLock. A progress line is erased, the text written in its place and the
// progress drawn again below it.
void Console::WriteBelowProgress(int fd, const std::string& text) {
  if (m_progressLine.empty()) {
    WriteAll(fd, text);
    return;
  }
  WriteAll(m_stderr, kClearRow);
  WriteAll(fd, text);
  WriteAll(m_stderr, "\r" + m_progressLine);
}

void Console::Progress(const std::string& text) {
  if (!ShowsProgress()) return;
  std::lock_guard<std::mutex> hold(m_screenLock);
  m_progressLine = text;
  // The erase code after the text removes the tail of a longer previous one, as when "9 left"
  // replaces "10 left".
  WriteAll(m_stderr, "\r" + text + "\033[K");
}

void Console::EndProgress() {
  std::lock_guard<std::mutex> hold(m_screenLock);
  if (m_progressLine.empty()) return;
  WriteAll(m_stderr, "\n");
  m_progressLine.clear();
}

void Console::Message(const std::string& line) {
  // Settling comes before the screen lock: Pass needs that lock too, so holding it here could
  // stall the relay until Settle times out.
  Settle();
  std::lock_guard<std::mutex> hold(m_screenLock);
  WriteBelowProgress(m_stderr, line + "\n");
}

void Console::PrintResult(const std::string& text) {
  Settle();
  std::lock_guard<std::mutex> hold(m_screenLock);
  FILE* out = Results();
  if (m_progressLine.empty()) {
    std::fputs(text.c_str(), out);
    std::fflush(out);
    return;
  }
  WriteAll(m_stderr, kClearRow);
  std::fputs(text.c_str(), out);
  // Flushed before the progress line returns, since the two use different descriptors and buffered
  // text would appear after it.
  std::fflush(out);
  WriteAll(m_stderr, "\r" + m_progressLine);
}

uint64_t Console::Mark() {
  Settle();
  std::lock_guard<std::mutex> hold(m_stateLock);
  return m_linesSeen;
}

bool Console::NewestLog(uint64_t mark, const std::function<bool(const LogLine&)>& match,
                        LogLine* found) {
  Settle();
  std::lock_guard<std::mutex> hold(m_stateLock);
  // Numbers fall from the back, so the search stops at the first line not newer than the mark.
  // `match` runs under m_stateLock and must not call back into a method that settles.
  for (auto it = m_recent.rbegin(); it != m_recent.rend() && it->first > mark; ++it) {
    if (!match(it->second)) continue;
    *found = it->second;
    return true;
  }
  return false;
}

void Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures. It uses up its argument list, hence the copy.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(&text[0], text.size() + 1, format, args);
  va_end(args);
  Console::Get().PrintResult(text);
}

// Neither settles nor flushes, so true means that the stream took the bytes; they may stay
// buffered until PrintResult or Stop flushes it.
bool WriteResult(const void* bytes, size_t count) {
  FILE* out = Console::Get().Results();
  return std::fwrite(bytes, 1, count, out) == count;
}

}  // namespace vzh
