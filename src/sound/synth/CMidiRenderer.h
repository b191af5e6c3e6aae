#pragma once
// The note list of one melody and the mixing of note blocks into output
// ranges.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "sound/synth/CNote.h"

namespace vz {

class CPatchManager;

// One cell of the note list.
struct CNoteHolder {
  std::unique_ptr<CNote> m_note;
  uint32_t m_sequence;  // the order of adding: later cells are nearer the front
  unsigned char m_channel;
  unsigned char m_key;
  unsigned char m_closed;
};

class CMidiRenderer {
 public:
  // Notes build their blocks from `patches`, which outlives the renderer.
  explicit CMidiRenderer(CPatchManager& patches);
  ~CMidiRenderer();
  CMidiRenderer(const CMidiRenderer&) = delete;
  CMidiRenderer& operator=(const CMidiRenderer&) = delete;

  // Puts `note` at the front of the list.
  void AddNote(std::unique_ptr<CNote> note);
  // Stops the newest open note of `channel` and `key` at `time`, or, when
  // `sustained`, marks it held. Returns 1 when such a note was found.
  int FindAndCloseNote(unsigned char key, unsigned char channel, unsigned long time,
                       unsigned char velocity, unsigned char sustained);
  // Stops every held, open note of `channel` at `time`.
  void CloseHeldNotes(unsigned char channel, unsigned long time);
  // Stops a note the melody never stopped, at `time`.
  void CloseOpenNote(CNoteHolder& cell, unsigned long time);
  // Adds every note of `filter` (255: all channels) that overlaps
  // [start, end) into `destination` (index 0 = time `start`) and drops the
  // notes that are over.
  void Render(short* destination, unsigned long start, unsigned long end, unsigned char filter);
  // Adds one note's overlap with [start, end); 0 when the overlap is empty.
  int Mix(short* destination, unsigned long start, unsigned long end, CNote* note);
  // Destroys every note.
  void Clear();
  // Drops the index of open and held notes that the parse uses; rendering
  // frees cells, so the index must not outlive the parse.
  void ForgetOpenNotes();

  // The notes, newest first; a finished note leaves the list as soon as a
  // render passes it.
  const std::list<CNoteHolder>& Notes() const { return m_notes; }
  std::list<CNoteHolder>& Notes() { return m_notes; }

 private:
  // The open cells of one channel and key, oldest first; closed cells are
  // dropped from the top as they are met, so a note-off finds the newest open
  // note in constant time however long the list grows.
  std::vector<CNoteHolder*>& OpenCells(unsigned char channel, unsigned char key);
  // The notes that start by `end` join the active window, which stays in
  // list order: saturating sums depend on the order of mixing.
  void Admit(unsigned long end);
  using Cell = std::list<CNoteHolder>::iterator;

  CPatchManager& m_patches;
  std::list<CNoteHolder> m_notes;
  std::vector<std::vector<CNoteHolder*>> m_open;  // by channel × 128 + key
  std::vector<CNoteHolder*> m_held[16];           // held, maybe closed since, by channel
  uint32_t m_added;                               // cells ever added, for m_sequence
  // Rendering walks only the active window: the notes that have started and
  // are not finished. The rest wait in start order, so that the cost of a
  // range does not grow with the length of the song.
  std::vector<Cell> m_byStart;  // every cell, by start time
  size_t m_admitted;            // cells of m_byStart already in m_active
  std::vector<Cell> m_active;   // newest first, as the list
  bool m_indexStale;                    // cells were added since m_byStart was built
};

}  // namespace vz
