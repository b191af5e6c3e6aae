#pragma once
// The note list of one melody and the mixing of note blocks into output
// ranges.
#include <vector>

#include "sound/synth/CNote.h"

// One cell of the note list.
struct CNoteHolder {
  CNote* m_note;  // owned
  CNoteHolder* m_next;
  unsigned char m_channel;
  unsigned char m_key;
  unsigned char m_closed;
};

class CMidiRenderer {
 public:
  CMidiRenderer();
  ~CMidiRenderer();
  CMidiRenderer(const CMidiRenderer&) = delete;
  CMidiRenderer& operator=(const CMidiRenderer&) = delete;

  // Takes ownership of `note` and puts it at the front of the list.
  void AddNote(CNote* note);
  // Stops the newest open note of `channel` and `key` at `time`, or, when
  // `sustained`, marks it held. Returns 1 when such a note was found.
  int FindAndCloseNote(unsigned char key, unsigned char channel, unsigned long time,
                       unsigned char velocity, unsigned char sustained);
  // Stops every held, open note of `channel` at `time`.
  void CloseHeldNotes(unsigned char channel, unsigned long time);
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

  CNoteHolder* Head() const { return m_head; }

 private:
  // The open cells of one channel and key, oldest first; closed cells are
  // dropped from the top as they are met, so a note-off finds the newest open
  // note in constant time however long the list grows.
  std::vector<CNoteHolder*>& OpenCells(unsigned char channel, unsigned char key);

  CNoteHolder* m_head;
  std::vector<std::vector<CNoteHolder*>> m_open;  // by channel × 128 + key
  std::vector<CNoteHolder*> m_held[16];           // held, maybe closed since, by channel
};
