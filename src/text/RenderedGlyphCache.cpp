#include "text/RenderedGlyphCache.h"

#include <iterator>
#include <utility>

#include "util/Settings.h"

namespace vz {

namespace {

const long kDefaultBudget = 4194304;  // the settings table's default

// Mixes one more value into a hash (the 64-bit golden-ratio constant spreads
// the small, similar values of neighbouring keys).
uint64_t Mix(uint64_t hash, uint64_t value) {
  return (hash ^ value) * 0x9E3779B97F4A7C15ull + (hash >> 29);
}

uint64_t Pair(int32_t low, int32_t high) {
  return static_cast<uint32_t>(low) | static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32;
}

}  // namespace

size_t RenderedGlyphCache::KeyHash::operator()(const RenderedGlyphKey& k) const {
  uint64_t h = Mix(0, reinterpret_cast<uintptr_t>(k.face));
  h = Mix(h, k.glyphIndex | static_cast<uint64_t>(k.pixelSize) << 32 |
                 static_cast<uint64_t>(k.offsetX) << 48 | static_cast<uint64_t>(k.offsetY) << 56);
  h = Mix(h, Pair(k.xx, k.xy));
  h = Mix(h, Pair(k.yx, k.yy));
  return static_cast<size_t>(h ^ (h >> 32));
}

RenderedGlyphCache::RenderedGlyphCache(uint64_t budgetBytes)
    : m_budget(budgetBytes), m_bytesHeld(0) {}

RenderedGlyphCache& RenderedGlyphCache::Shared() {
  static RenderedGlyphCache shared(BudgetFromSettings());
  return shared;
}

uint64_t RenderedGlyphCache::BudgetFromSettings() {
  long bytes = vz::settings::GetInt("VZ_GLYPH_CACHE_BYTES", kDefaultBudget);
  return bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
}

uint64_t RenderedGlyphCache::CostOf(uint64_t coverageBytes) {
  // The list node, the index node and its bucket, besides the entry itself.
  return coverageBytes + sizeof(Entry) + 6 * sizeof(void*);
}

const RenderedGlyph* RenderedGlyphCache::Find(const RenderedGlyphKey& key) {
  auto found = m_index.find(key);
  if (found == m_index.end()) return nullptr;
  m_recency.splice(m_recency.begin(), m_recency, found->second);
  return &found->second->glyph;
}

const RenderedGlyph* RenderedGlyphCache::Insert(const RenderedGlyphKey& key,
                                                RenderedGlyph&& glyph) {
  auto old = m_index.find(key);
  if (old != m_index.end()) Erase(old->second);
  uint64_t cost = CostOf(glyph.coverage.size());
  if (cost > m_budget) return nullptr;
  EvictDownTo(m_budget - cost);
  m_recency.push_front(Entry{key, std::move(glyph), cost});
  m_index.emplace(key, m_recency.begin());
  m_bytesHeld += cost;
  return &m_recency.front().glyph;
}

void RenderedGlyphCache::ForgetFace(FT_Face face) {
  for (auto entry = m_recency.begin(); entry != m_recency.end();) {
    auto next = std::next(entry);
    if (entry->key.face == face) Erase(entry);
    entry = next;
  }
}

void RenderedGlyphCache::SetBudget(uint64_t budgetBytes) {
  m_budget = budgetBytes;
  EvictDownTo(m_budget);
}

void RenderedGlyphCache::Erase(Recency::iterator entry) {
  m_bytesHeld -= entry->cost;
  m_index.erase(entry->key);
  m_recency.erase(entry);
}

void RenderedGlyphCache::EvictDownTo(uint64_t bytes) {
  while (m_bytesHeld > bytes && !m_recency.empty()) Erase(std::prev(m_recency.end()));
}

}  // namespace vz
