#pragma once
// The engine-driven tick list. The engine owns the timer and calls doTick;
// the library's subsystem objects are the listeners. The layout is shared
// with the engine: the timer is its head pointer alone; a listener is its
// virtual-table pointer, then `next`, with TimerTick right after the destructor.
// C++ only: in C this header declares nothing.

#ifdef __cplusplus

class GenTimerListener {
 public:
  GenTimerListener() : next(nullptr) {}
  virtual ~GenTimerListener() {}
  virtual void TimerTick(unsigned long value) = 0;

  GenTimerListener* next;  // the following listener; null while in no list
};

class GenTimer {
 public:
  GenTimer() : head(nullptr) {}
  ~GenTimer() {}  // neither unlinks nor deletes listeners

  // Null is ignored. Adding a listener that is already in the list moves it:
  // mode 2 to the front, any other mode to the tail.
  void AddTimer(GenTimerListener* listener, int mode);
  void RemoveTimer(GenTimerListener* listener);
  bool TimerIsAdded(const GenTimerListener& listener) const;
  // Ticks every listener from the head; each listener's `next` is read after
  // its TimerTick returns, so a listener that removes itself ends the pass.
  void doTick(unsigned long value);

  GenTimerListener* head;
};

// The timer operations are small enough to live here, so an engine or host
// built against this header needs nothing else.
inline void GenTimer::RemoveTimer(GenTimerListener* listener) {
  if (listener == nullptr) return;
  for (GenTimerListener** link = &head; *link != nullptr; link = &(*link)->next) {
    if (*link == listener) {
      *link = listener->next;
      break;
    }
  }
  listener->next = nullptr;
}

inline void GenTimer::AddTimer(GenTimerListener* listener, int mode) {
  if (listener == nullptr) return;
  RemoveTimer(listener);
  if (mode == 2) {
    listener->next = head;
    head = listener;
    return;
  }
  GenTimerListener** link = &head;
  while (*link != nullptr) link = &(*link)->next;
  *link = listener;
}

inline bool GenTimer::TimerIsAdded(const GenTimerListener& listener) const {
  for (const GenTimerListener* l = head; l != nullptr; l = l->next)
    if (l == &listener) return true;
  return false;
}

inline void GenTimer::doTick(unsigned long value) {
  for (GenTimerListener* l = head; l != nullptr; l = l->next) l->TimerTick(value);
}

#endif  // __cplusplus
