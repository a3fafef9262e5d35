#include "app/gui/QtMainThread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>

#include "tests/support/WaitUntil.h"

namespace sch {
namespace {

// Runs the GUI event loop until `done` holds (the loop is what delivers the queued calls), or
// gives up naming what it waited for.
template <typename Pred>
bool PumpUntil(Pred done, const char* what) {
  return testsupport::WaitUntil([&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  }, what);
}

TEST(QtMainThread, SendFromAWorkerRunsOnTheGuiThreadAndWaits) {
  QtMainThread main;
  std::atomic<bool> finished{false};
  std::thread::id ranOn;
  bool sent = false;
  std::thread worker([&] {
    sent = main.send([&] { ranOn = std::this_thread::get_id(); });
    finished = true;
  });
  PumpUntil([&] { return finished.load(); }, "the worker's send");
  testsupport::JoinWithin(worker, "the worker's send", [&] { main.beginShutdown(); });
  EXPECT_TRUE(sent);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(main.isMainThread());
}

TEST(QtMainThread, PostedHandlersRunInOrderFromTheEventLoop) {
  QtMainThread main;
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) main.post([&order, i] { order.push_back(i); });
  });
  worker.join();  // posts return at once
  PumpUntil([&] { return order.size() == 5; }, "the five posted handlers");
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(QtMainThread, AfterShutdownASenderIsReleasedWithoutTheLoop) {
  QtMainThread main;
  std::atomic<int> started{0};
  std::atomic<bool> result{true};
  // The sender blocks because nobody pumps the loop; shutdown must release it.
  std::thread worker([&] {
    started = 1;
    result = main.send([] {});
  });
  testsupport::WaitUntil([&] { return started && main.hasPending(); }, "the send to be queued");
  main.beginShutdown();
  testsupport::JoinWithin(worker, "the sender to be released by the shutdown");
  EXPECT_FALSE(result);
  EXPECT_FALSE(main.send([] {}));  // from the GUI thread too: nothing runs once shutdown began
}

}  // namespace
}  // namespace sch
