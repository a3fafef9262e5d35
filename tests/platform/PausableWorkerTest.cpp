/*
 * Tests a worker thread that runs a body once, handing it the worker so the body can call sleepFor
 * and checkpoint, while the test thread drives it with pause, resume, wake and quit. Rounds is
 * shared between body and test, so the test waits for a given round rather than guessing with
 * fixed sleeps. Where a test must act while the body is at a known point, it adds its own mutex,
 * condition variable and flags (working, inWork, release) to hand control back and forth. Day-long
 * sleeps mean any sleep that is not cut short shows up as a timeout rather than a pass.
 */
#include "platform/PausableWorker.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/ThreadCpuTime.h"
#include "tests/support/WaitUntil.h"

namespace plat {
namespace {

using namespace std::chrono_literals;

using testsupport::ThreadCpuSeconds;

// Counts the rounds of a body and lets the test wait for a given count.
class Rounds {
 public:
  void add() {
    {
      std::lock_guard lock(m_);
      ++n_;
    }
    // Notifying after the lock is released lets a woken waiter take the mutex at once.
    cv_.notify_all();
  }
  int count() {
    std::lock_guard lock(m_);
    return n_;
  }
  void waitFor(int n) {
    std::unique_lock lock(m_);
    // The test is n_ >= n, so a round already passed returns at once; the text names what was
    // awaited if patience runs out.
    testsupport::WaitUntil(cv_, lock, [&] { return n_ >= n; }, testsupport::kPatience,
                           "round " + std::to_string(n) + " of the body");
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int n_ = 0;
};

// A day in milliseconds: a test can finish only if a pause, wake or quit cuts the sleep short.
constexpr auto kForever = std::chrono::milliseconds(std::chrono::hours(24));

TEST(PausableWorkerTest, CreatedPausedTheBodyBeginsOnResume) {
  Rounds rounds;
  PausableWorker w([&](PausableWorker& self) {
    do rounds.add();
    while (self.sleepFor(kForever));
  });
  EXPECT_TRUE(w.paused());
  EXPECT_FALSE(w.active());
  // Gives a wrongly started body time to run a round, so that a count of 0 means something.
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(rounds.count(), 0);
  w.resume();
  rounds.waitFor(1);
  EXPECT_TRUE(w.active());
}

TEST(PausableWorkerTest, QuitWakesASleepingOrPausedBodyAtOnce) {
  // Covers quit reaching a sleeping body and quit reaching a body already paused.
  for (bool pauseFirst : {false, true}) {
    SCOPED_TRACE(pauseFirst ? "paused" : "sleeping");
    Rounds rounds;
    std::atomic<bool> sleepResult{true};
    {
      PausableWorker w(
          [&](PausableWorker& self) {
            rounds.add();
            sleepResult = self.sleepFor(kForever);
          },
          /*startPaused=*/false);
      rounds.waitFor(1);
      if (pauseFirst) w.pause();
      w.quit();
      // A sleeper that was not woken would hold the join for a day.
      testsupport::JoinWithin(w, "the body to end on quit");
    }
    // Read after the block, once the worker is gone; false shows the sleep was ended by quit, not
    // by time.
    EXPECT_FALSE(sleepResult);
  }
}

TEST(PausableWorkerTest, PauseCutsTheSleepShortAndResumeGoesOnAtOnce) {
  Rounds rounds;
  PausableWorker w(
      [&](PausableWorker& self) {
        do rounds.add();
        while (self.sleepFor(kForever));
      },
      false);
  rounds.waitFor(1);
  w.pause();
  EXPECT_FALSE(w.active());
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(rounds.count(), 1) << "a paused worker ran a round";
  w.resume();
  rounds.waitFor(2);  // without waiting out the day-long interval
}

TEST(PausableWorkerTest, AWakeEndsTheSleepInProgressOrElseTheNextOne) {
  Rounds rounds;
  std::mutex m;
  std::condition_variable cv;
  bool working = false, release = false;
  PausableWorker w(
      [&](PausableWorker& self) {
        rounds.add();
        self.sleepFor(kForever);  // woken while asleep
        rounds.add();
        {
          std::unique_lock lock(m);
          working = true;
          cv.notify_all();
          testsupport::WaitUntil(cv, lock, [&] { return release; }, testsupport::kPatience, "the test's release");
        }
        // The second wake is sent while the body still waits for release, so this sleep ends only
        // if a wake that came early is kept for it.
        self.sleepFor(kForever);  // woken before it began
        rounds.add();
      },
      false);
  rounds.waitFor(1);
  w.wake();
  rounds.waitFor(2);
  {
    std::unique_lock lock(m);
    testsupport::WaitUntil(cv, lock, [&] { return working; }, testsupport::kPatience, "the body at work");
  }
  // Sent before release is set, so it surely comes before the body's second sleepFor.
  w.wake();
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  rounds.waitFor(3);  // without waiting out the day-long sleep
}

TEST(PausableWorkerTest, PauseLetsWorkInProgressFinishAndStopsAtTheNextCheckpoint) {
  std::mutex m;
  std::condition_variable cv;
  bool inWork = false, release = false;
  Rounds finished;
  PausableWorker w(
      [&](PausableWorker& self) {
        do {
          std::unique_lock lock(m);
          inWork = true;
          cv.notify_all();
          testsupport::WaitUntil(cv, lock, [&] { return release; }, testsupport::kPatience, "the test's release");
          // Reset so the next round blocks again until the test releases it once more.
          release = false;
          inWork = false;
          lock.unlock();
          finished.add();
        } while (finished.count() < 2 && self.checkpoint());
      },
      false);
  {
    std::unique_lock lock(m);
    testsupport::WaitUntil(cv, lock, [&] { return inWork; }, testsupport::kPatience, "the body at work");
  }
  w.pause();  // in the middle of the work
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  finished.waitFor(1);  // the work in progress ends despite the pause
  std::this_thread::sleep_for(30ms);
  {
    std::lock_guard lock(m);
    // Thirty milliseconds after the first round ended, the body has not begun the next one, so
    // checkpoint held it while paused.
    EXPECT_FALSE(inWork) << "the body went past its checkpoint while paused";
  }
  w.resume();
  std::unique_lock lock(m);
  testsupport::WaitUntil(cv, lock, [&] { return inWork; }, testsupport::kPatience, "the body at work again");
  release = true;
  lock.unlock();
  cv.notify_all();
  finished.waitFor(2);
}

TEST(PausableWorkerTest, AnExceptionEndsTheWorkerAndIsKept) {
  // The body throws on its first round; false starts it unpaused, as the earlier comment names.
  PausableWorker w([](PausableWorker&) { throw std::runtime_error("round failed"); }, false);
  testsupport::JoinWithin(w, "the body that threw to end");
  EXPECT_TRUE(w.ended());
  EXPECT_FALSE(w.active());
  ASSERT_TRUE(w.failure());
  try {
    std::rethrow_exception(w.failure());
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "round failed");
  }
}

TEST(PausableWorkerTest, SleepingAndPausedWorkersUseNoCpu) {
  std::atomic<double> sleptCpu{-1}, pausedCpu{-1};
  Rounds rounds;
  PausableWorker w(
      [&](PausableWorker& self) {
        double t0 = ThreadCpuSeconds();
        self.sleepFor(300ms);
        sleptCpu = ThreadCpuSeconds() - t0;
        rounds.add();
        t0 = ThreadCpuSeconds();
        // The pause comes at the start of this sleep or during it; either way the sleep ends only
        // after resume, about 300 ms later.
        self.sleepFor(kForever);  // paused by the test, at its start or while it lasts
        pausedCpu = ThreadCpuSeconds() - t0;
        rounds.add();
      },
      false);
  rounds.waitFor(1);
  w.pause();
  std::this_thread::sleep_for(300ms);
  w.resume();
  rounds.waitFor(2);
  // Each bound, 0.05 s, is far below the 300 ms each wait lasts, so a spinning wait would fail.
  EXPECT_LT(sleptCpu.load(), 0.05);
  EXPECT_LT(pausedCpu.load(), 0.05);
}

}  // namespace
}  // namespace plat
