#pragma once
// The download buffer of one network stream: every body byte received so far
// and how many of them the engine has been given. A whole stream is kept, so
// that the engine may seek back within it.
//
// The caller holds the registry lock for every call: the worker appends on
// its thread, the engine thread delivers and seeks.

namespace vz {

class StreamBuffer {
 public:
  // `maxBytes` is the largest body the buffer may hold (at most INT_MAX).
  explicit StreamBuffer(long long maxBytes);
  ~StreamBuffer();
  StreamBuffer(const StreamBuffer&) = delete;
  StreamBuffer& operator=(const StreamBuffer&) = delete;

  enum class Appended { kStored, kPastCeiling, kNoMemory };
  Appended Append(const unsigned char* bytes, int count);
  // Copies up to `capacity` of the bytes not yet delivered to `dst`; returns
  // how many.
  int Deliver(unsigned char* dst, unsigned int capacity);
  // Delivery goes on from `offset`; false (and nothing changes) past the
  // bytes received.
  bool SeekTo(int offset);
  // Lets go of every byte and of the memory.
  void Clear();

  int Length() const { return m_length; }
  int Sent() const { return m_sent; }
  int Capacity() const { return m_capacity; }
  const unsigned char* Data() const { return m_data; }
  long long MaxBytes() const { return m_maxBytes; }

  // The capacity to grow to for `needed` stored bytes: 10280 bytes of room
  // beyond the need, doubling the old capacity past about 1 MB, never beyond
  // INT_MAX. -1 when the need itself exceeds INT_MAX.
  static long long NextCapacity(long long needed, long long capacity);

 private:
  friend class StreamBufferProbe;  // stages a nearly full buffer without filling it

  bool Grow(long long capacity);
  bool MoveIntoReservation(long long capacity);
  void ReleaseMemory();
  void Prefault(long long needed);

  const long long m_maxBytes;
  unsigned char* m_data = nullptr;  // malloc'd, or a reservation (m_reserved)
  int m_length = 0;
  int m_sent = 0;
  int m_capacity = 0;
  int m_prefaulted = 0;  // bytes whose pages are in
  bool m_reserved = false;
};

}  // namespace vz
