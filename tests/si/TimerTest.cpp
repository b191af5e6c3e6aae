// The engine-driven tick list: order, moves and removal during a pass.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "vorazaduz/GenTimer.h"

namespace vz {

namespace {

struct Listener : GenTimerListener {
  Listener(std::string* log, char name) : log(log), name(name) {}
  void TimerTick(unsigned long value) override {
    *log += name;
    lastValue = value;
    if (onTick) onTick();
  }
  std::string* log;
  char name;
  std::function<void()> onTick;
  unsigned long lastValue = 0;
};

struct TimerTest : ::testing::Test {
  std::string log;
  GenTimer timer;
  Listener a{&log, 'a'}, b{&log, 'b'}, c{&log, 'c'};
};

TEST_F(TimerTest, EmptyTimerDoesNothing) {
  timer.doTick(0);
  EXPECT_EQ(log, "");
}

TEST_F(TimerTest, FrontAndTailInsertionAndMoves) {
  timer.AddTimer(&a, 0);
  timer.AddTimer(&b, 0);
  timer.AddTimer(&c, 2);
  timer.doTick(0);
  EXPECT_EQ(log, "cab");
  log.clear();
  timer.AddTimer(&b, 2);  // already in: moves to the front
  timer.AddTimer(&c, 0);  // moves to the tail
  timer.doTick(0);
  EXPECT_EQ(log, "bac");
}

TEST_F(TimerTest, RemoveAbsentOrNullChangesNothing) {
  timer.AddTimer(&a, 0);
  timer.RemoveTimer(&b);
  timer.RemoveTimer(nullptr);
  timer.AddTimer(nullptr, 2);
  EXPECT_TRUE(timer.TimerIsAdded(a));
  EXPECT_FALSE(timer.TimerIsAdded(b));
  timer.doTick(0);
  EXPECT_EQ(log, "a");
}

TEST_F(TimerTest, SelfRemovalEndsThePassAndTailAdditionsRunAtOnce) {
  timer.AddTimer(&a, 0);
  timer.AddTimer(&b, 0);
  a.onTick = [&] { timer.RemoveTimer(&a); };
  timer.doTick(0);
  EXPECT_EQ(log, "a");  // b not reached: a's next was cleared
  log.clear();
  b.onTick = [&] { timer.AddTimer(&c, 0); };
  timer.doTick(0);
  EXPECT_EQ(log, "bc");
}

}  // namespace

namespace {

// The engine ticks the library's listeners through its own copy of the
// class: TimerTick is the slot right after the destructor's two.
TEST_F(TimerTest, TimerTickSitsRightAfterTheDestructor) {
  using TickFn = void (*)(GenTimerListener*, unsigned long);
  GenTimerListener* listener = &a;
  TickFn* table = nullptr;
  std::memcpy(&table, listener, sizeof table);  // the virtual-table pointer
  table[2](listener, 7);
  EXPECT_EQ(log, "a");
  EXPECT_EQ(a.lastValue, 7u);
}

}  // namespace

}  // namespace vz
