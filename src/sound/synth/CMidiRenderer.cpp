/*
 * Keeps a melody's notes and mixes the sounding ones into each requested range. While parsing,
 * AddNote fills the list and an index of open notes, through which note-offs and the release of
 * held notes find their cells. Render first lets Admit move the started notes into the active
 * window, then mixes that window and erases finished notes. Ranges are expected to move forward in
 * time, since an erased note cannot sound again until the melody is parsed anew.
 */
#include "sound/synth/CMidiRenderer.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vz {

namespace {

// out[i] = out[i] + in[i], held to the 16-bit range.
void AddSaturated(short* out, const short* in, unsigned long count) {
  unsigned long i = 0;
#ifdef __SSE2__
  for (; i + 8 <= count; i += 8) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_adds_epi16(a, b));
  }
#endif
  // Takes the samples left over from the blocks of eight, or all of them without SSE2, and clamps
  // alike: 32000 + 1000 gives 32767.
  for (; i < count; ++i) out[i] = static_cast<short>(std::min(32767, std::max(-32768, out[i] + in[i])));
}

}  // namespace

CMidiRenderer::CMidiRenderer(CPatchManager& patches)
    : m_patches(patches), m_added(0), m_admitted(0), m_indexStale(false) {}

CMidiRenderer::~CMidiRenderer() { Clear(); }

void CMidiRenderer::Clear() {
  ForgetOpenNotes();
  m_notes.clear();
  m_added = 0;
  // These iterators point into the list just emptied, so they must go too; swapping with an empty
  // vector also frees the storage.
  std::vector<Cell>().swap(m_byStart);
  std::vector<Cell>().swap(m_active);
  m_admitted = 0;
  m_indexStale = false;
}

void CMidiRenderer::ForgetOpenNotes() {
  std::vector<std::vector<CNoteHolder*>>().swap(m_open);
  for (std::vector<CNoteHolder*>& held : m_held) std::vector<CNoteHolder*>().swap(held);
}

std::vector<CNoteHolder*>& CMidiRenderer::OpenCells(unsigned char channel, unsigned char key) {
  if (m_open.empty()) m_open.resize(16 * 128);
  // Channel 2, key 60 lands at 2 * 128 + 60 = 316; the masks keep the index below 2048.
  return m_open[(channel & 15u) * 128u + (key & 127u)];
}

void CMidiRenderer::AddNote(std::unique_ptr<CNote> note) {
  unsigned char channel = note->Channel(), key = note->Key();
  // A std::list never moves its cells, so the pointers and iterators kept elsewhere stay valid
  // until the cell itself is erased.
  m_notes.push_front(CNoteHolder{std::move(note), m_added++, channel, key, 0});
  m_indexStale = true;
  OpenCells(channel, key).push_back(&m_notes.front());
}

int CMidiRenderer::FindAndCloseNote(unsigned char key, unsigned char channel, unsigned long time,
                                    unsigned char velocity, unsigned char sustained) {
  std::vector<CNoteHolder*>& open = OpenCells(channel, key);
  while (!open.empty() && open.back()->m_closed) open.pop_back();
  if (open.empty()) return 0;
  CNoteHolder* cell = open.back();
  if (sustained) {
    // Tested before Hold(), so that a second sustained note-off does not list the cell twice.
    if (!cell->m_note->Held()) m_held[channel & 15u].push_back(cell);
    cell->m_note->Hold();
  } else {
    cell->m_note->Close(time, velocity);
    cell->m_closed = 1;
    open.pop_back();
  }
  return 1;
}

void CMidiRenderer::CloseHeldNotes(unsigned char channel, unsigned long time) {
  std::vector<CNoteHolder*>& held = m_held[channel & 15u];
  for (CNoteHolder* cell : held) {
    if (cell->m_closed) continue;
    cell->m_note->Close(time, 0);
    cell->m_closed = 1;
  }
  held.clear();
}

void CMidiRenderer::CloseOpenNote(CNoteHolder& cell, unsigned long time) {
  cell.m_note->SetStopTime(time);
  cell.m_closed = 1;
}

void CMidiRenderer::Admit(unsigned long end) {
  if (m_indexStale) {
    // Rebuilt from the whole list; the window then fills again from the
    // start times, which admits the same notes as before and the new ones.
    m_byStart.clear();
    for (Cell cell = m_notes.begin(); cell != m_notes.end(); ++cell) m_byStart.push_back(cell);
    std::stable_sort(m_byStart.begin(), m_byStart.end(), [](Cell a, Cell b) {
      return a->m_note->Start() < b->m_note->Start();
    });
    // Starting over is sound because finished notes have already left the list and cannot come
    // back.
    m_admitted = 0;
    m_active.clear();
    m_indexStale = false;
  }
  size_t known = m_active.size();
  while (m_admitted < m_byStart.size() && m_byStart[m_admitted]->m_note->Start() <= end)
    m_active.push_back(m_byStart[m_admitted++]);
  if (m_active.size() == known) return;
  auto newestFirst = [](Cell a, Cell b) { return a->m_sequence > b->m_sequence; };
  // Only the newcomers need sorting, as the first `known` cells are already in order; the merge
  // then restores the order of the whole window.
  std::sort(m_active.begin() + long(known), m_active.end(), newestFirst);
  std::inplace_merge(m_active.begin(), m_active.begin() + long(known), m_active.end(), newestFirst);
}

void CMidiRenderer::Render(short* destination, unsigned long start, unsigned long end,
                           unsigned char filter) {
  // A note that starts after `end` takes no part in the range, whatever its
  // stop; it is met once it has started.
  Admit(end);
  // Survivors slide down over the finished cells in one sweep, keeping their order. Erased cells
  // also stay in m_byStart, but below m_admitted, where nothing reads them before the next
  // rebuild.
  size_t kept = 0;
  for (Cell cell : m_active) {
    CNote* note = cell->m_note.get();
    if (note->IsIncluded(start, end, filter)) Mix(destination, start, end, note);
    if (note->Finished())
      m_notes.erase(cell);
    else
      m_active[kept++] = cell;
  }
  m_active.resize(kept);
}

int CMidiRenderer::Mix(short* destination, unsigned long start, unsigned long end, CNote* note) {
  unsigned long from = std::max<unsigned long>(start, note->Start());
  unsigned long to = std::min<unsigned long>(end, note->Stop());
  // Admit also lets in a note that starts exactly at `end`; it has no samples in this range yet.
  if (from == to) return 0;
  if (!note->Prepare(m_patches, end - start)) return 1;
  // Beginning the sound may have extended the stop by the release tail; the
  // tail plays from this range on, so it has no gap where it begins.
  to = std::min<unsigned long>(end, note->Stop());
  if (from >= to) return 1;
  const short* samples = note->Samples(from, to);
  if (samples == nullptr) return 1;
  // For the range 1000 to 1500 and a note sounding from 1200 to beyond 1500, 300 samples are added
  // from destination index 200 on.
  AddSaturated(destination + (from - start), samples, to - from);
  return 1;
}

}  // namespace vz
