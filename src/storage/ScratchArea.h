#pragma once
// A store's own folder for new values before they are renamed into place:
// root/.pending/<process id>.<n>. Its owner holds an flock on the folder for
// as long as the store is open, so another process can tell a live area from
// one a killed process left, and removes only the latter. Areas are made and
// swept under the store's lock, so a sweep never takes an area being made.
#include <string>

#include "storage/UniqueFd.h"

namespace vz {

class ScratchArea {
 public:
  ScratchArea() = default;
  ~ScratchArea() { Close(); }
  ScratchArea(const ScratchArea&) = delete;
  ScratchArea& operator=(const ScratchArea&) = delete;

  // Removes the areas below root/.pending whose owners are gone, and
  // anything there that is not a folder (a planted link among them).
  static void RemoveAbandoned(int rootFd);

  // The area's folder, made on first use; -1 with errno set on failure.
  int Fd(int rootFd);
  // A name for the next scratch file, unique within the area.
  std::string NextName();
  // Removes the area (its files are leftovers of failed writes); the next
  // Fd makes a new one.
  void Close();

 private:
  UniqueFd m_pending;  // root/.pending
  UniqueFd m_area;     // the area itself, flocked
  std::string m_name;
  unsigned long m_files = 0;
};

}  // namespace vz
