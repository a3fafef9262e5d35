// The program's event loop ends when its window closes and on a close signal, in every state the
// window can be in: closed while Qt takes it for hidden (the desktop mapped it again after Hide),
// a box waiting for a click, the schemes already shut down, no loop running yet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>

#include "app/core/SchCommon.h"
#include "app/gui/PlanMain.h"
#include "app/gui/ProgramEnd.h"
#include "app/gui/QtDialogs.h"
#include "app/gui/QtMainThread.h"
#include "foundation/dialogs/MessageBoxes.h"
#include "platform/Dialogs.h"
#include "tests/app_gui/MainFormTestSupport.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/WaitUntil.h"

namespace sch {
namespace {

using namespace std::chrono_literals;

class ProgramEndTest : public ::testing::Test {
 protected:
  // Everything the program has while its loop runs, made anew.
  void SetUp() override {
    RegisterSchemeClasses();
    mainThread = std::make_unique<QtMainThread>();
    dialogs = std::make_unique<QtDialogs>(mainThread.get());
    plat::SetDialogs(dialogs.get());
    end = std::make_unique<ProgramEnd>(*dialogs);
    form = std::make_unique<TSchMainForm>(
        schtest::TestFormOptions(dir / "orascheme.sch", dir / "orascheme.ini", *mainThread));
  }
  void TearDown() override {
    end.reset();
    form.reset();
    plat::SetDialogs(nullptr);
    dialogs.reset();
    mainThread.reset();
  }
  // Runs the event loop as the program does, with `meanwhile` called from inside it; false when
  // the loop had not ended 10 s later (it is then ended from outside).
  bool LoopEnds(const std::function<void()>& meanwhile) {
    end->Watch(form.get());
    QTimer::singleShot(0, form.get(), meanwhile);
    testsupport::Watchdog dog("the event loop's end", 10s, [] {
      QMetaObject::invokeMethod(qApp, [] { QApplication::exit(1); }, Qt::QueuedConnection);
    });
    QApplication::exec();
    return dog.Done();
  }

  testsupport::ScratchFolder dir;
  std::unique_ptr<QtMainThread> mainThread;
  std::unique_ptr<QtDialogs> dialogs;
  std::unique_ptr<ProgramEnd> end;
  std::unique_ptr<TSchMainForm> form;
};

TEST_F(ProgramEndTest, TheLoopEndsWhenTheWindowClosesOrASignalComesInEveryState) {
  struct Case {
    const char* state;
    std::function<void(TSchMainForm& window)> act;
  };
  const Case cases[] = {
      {"the window closed while Qt takes it for hidden",
       [](TSchMainForm& window) {
         window.show();
         window.hide();
         window.close();
       }},
      {"a close signal with a box waiting for a click",
       [](TSchMainForm& window) {
         window.show();
         QTimer::singleShot(50, [] { std::raise(SIGTERM); });
         olv::ErrorBox("Error", "Waits for a click");
       }},
      {"a close signal once the schemes have shut down",
       [](TSchMainForm& window) {
         window.show();
         window.Host().Shutdown();
         std::raise(SIGHUP);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    TearDown();
    SetUp();
    EXPECT_TRUE(LoopEnds([&] { c.act(*form); }));
    EXPECT_TRUE(mainThread->shuttingDown()) << "the schemes were not shut down";
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a box stayed open";
  }
}

// Asked before the loop runs (the window not made yet), the close is remembered for the caller.
TEST_F(ProgramEndTest, ASignalBeforeTheLoopIsRemembered) {
  EXPECT_FALSE(end->CloseAsked());
  std::raise(SIGINT);
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        QApplication::processEvents();
        return end->CloseAsked();
      },
      10s, "the signal to reach the GUI thread"));
}

}  // namespace
}  // namespace sch
