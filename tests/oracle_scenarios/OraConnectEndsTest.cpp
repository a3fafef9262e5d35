// A connect the server leaves waiting, at its logon or at the statements that set the session up
// after it (a client character set makes the connect run them), on both back ends: a break from
// another thread ends it wherever it waits, and over the network the connect's own bound ends it
// too. Either way the session is left disconnected, and the next connect starts afresh. The time
// from the break to the end of the connect goes to the test's output; the deadline below only
// catches a connect that does not end (the servers here never answer by themselves).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <tuple>

#include "oracle/components/OraSession.h"
#include "tests/oracle_scenarios/ScenarioBackend.h"

namespace ora::scenario {
namespace {

using Hold = TScenarioBackend::Hold;

constexpr auto kCallDeadline = std::chrono::seconds(20);

class OraConnectEndsTest : public ::testing::TestWithParam<std::tuple<Backend, Hold>> {
 protected:
  void SetUp() override {
    backend_ = StartBackendFor(std::get<0>(GetParam()), *session_);
    session_->SetConnectPrompt(false);
    session_->Options().SetCharset("AL32UTF8");
    backend_->HoldConnect(std::get<1>(GetParam()));
    Login();
  }
  void TearDown() override {
    backend_->EndHold();
    session_.reset();
    backend_->TearDown();
  }

  // The back end's scott/tiger (a new listener has a new port).
  void Login() {
    TOCIConnection probe;
    backend_->Configure(probe);
    session_->SetUsername(probe.Username);
    session_->SetPassword(probe.Password);
    session_->SetServer(probe.Server);
  }
  // Connects on a thread of its own; what the connect raised, or "connected".
  std::future<std::string> StartConnect() {
    return std::async(std::launch::async, [this]() -> std::string {
      try {
        session_->Connect();
      } catch (const std::exception& e) {
        return e.what();
      }
      return "connected";
    });
  }
  // The connect's outcome; when it did not end within the deadline the server is let go, so the
  // test ends, and the case fails.
  std::string Outcome(std::future<std::string>& connect, const char* after) {
    if (connect.wait_for(kCallDeadline) != std::future_status::ready) {
      ADD_FAILURE() << "the connect did not end within " << kCallDeadline.count() << " s after " << after;
      backend_->EndHold();
    }
    return connect.get();
  }
  void ExpectAFreshConnectWorks() {
    backend_->EndHold();
    Login();
    session_->Connect();
    EXPECT_TRUE(session_->Connected());
  }

  std::unique_ptr<TScenarioBackend> backend_;
  std::unique_ptr<TOraSession> session_ = std::make_unique<TOraSession>();
};

std::string HoldName(Hold hold) { return hold == Hold::Logon ? "AtTheLogon" : "AtTheSessionSetUp"; }

TEST_P(OraConnectEndsTest, ABreakEndsItWhereverItWaits) {
  if (HasFatalFailure()) return;
  std::future<std::string> connect = StartConnect();
  ASSERT_TRUE(backend_->WaitUntilHeld(std::chrono::milliseconds(kCallDeadline))) << "the connect never reached its wait";
  const auto breakAt = std::chrono::steady_clock::now();
  session_->OCIConnection().BreakExec();
  const std::string outcome = Outcome(connect, "the break");
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - breakAt).count();
  RecordProperty("break_to_end_ms", static_cast<int>(ms));
  std::printf("break to the end of the connect: %lld ms\n", static_cast<long long>(ms));
  EXPECT_NE(outcome, "connected");
  EXPECT_FALSE(session_->Connected());
  ExpectAFreshConnectWorks();
}

// A break that comes before the connect is under way, once it has been armed for it, ends the
// connect as soon as it starts.
TEST_P(OraConnectEndsTest, AnArmedBreakEndsTheConnectAboutToStart) {
  if (HasFatalFailure()) return;
  session_->OCIConnection().ArmConnectBreak();
  session_->OCIConnection().BreakExec();
  std::future<std::string> connect = StartConnect();
  EXPECT_NE(Outcome(connect, "an armed break"), "connected");
  EXPECT_FALSE(session_->Connected());
  ExpectAFreshConnectWorks();
}

INSTANTIATE_TEST_SUITE_P(
    Holds, OraConnectEndsTest,
    ::testing::Combine(::testing::Values(Backend::StandIn, Backend::Net), ::testing::Values(Hold::Logon, Hold::SessionSetUp)),
    [](const ::testing::TestParamInfo<OraConnectEndsTest::ParamType>& info) {
      return NamePrefix(std::get<0>(info.param)) + HoldName(std::get<1>(info.param));
    });

// The direct network client bounds the connect itself, the statements after the logon included (a
// client library keeps its own bounds).
using OraNetConnectBoundTest = OraConnectEndsTest;

TEST_P(OraNetConnectBoundTest, TheConnectsOwnBoundEndsIt) {
  if (HasFatalFailure()) return;
  session_->Options().SetConnectTimeout(300);
  std::future<std::string> connect = StartConnect();
  EXPECT_EQ(Outcome(connect, "its bound"), "NET: Connection timed out");
  EXPECT_FALSE(session_->Connected());
  ExpectAFreshConnectWorks();
}

INSTANTIATE_TEST_SUITE_P(Holds, OraNetConnectBoundTest,
                         ::testing::Combine(::testing::Values(Backend::Net),
                                            ::testing::Values(Hold::Logon, Hold::SessionSetUp)),
                         [](const ::testing::TestParamInfo<OraNetConnectBoundTest::ParamType>& info) {
                           return HoldName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace ora::scenario
