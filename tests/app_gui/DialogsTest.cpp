// The password, compress and run-record dialogs, driven through their widgets.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <fstream>

#include "foundation/files/CompressedFile.h"
#include "app/core/PasswordRules.h"
#include "app/core/SchemeLog.h"
#include "app/gui/SchCompress.h"
#include "app/gui/SchPwd.h"
#include "app/gui/SchRunLog.h"
#include "platform/Dialogs.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/WaitUntil.h"

namespace sch {
namespace {

// Each test installs the scripted dialogs as the platform's message boxes, so every box or sound a
// dialog raises is logged in boxes, and answers queued with QueueAnswer are handed back instead of
// waiting on a user.
class DialogTest : public ::testing::Test {
 protected:
  // The boxes shown, without the sounds that come before error boxes.
  std::vector<plat::ScriptedDialogs::Shown> Shown() const {
    // A fresh copy on each call, so tests can call Shown() repeatedly and index it after more
    // boxes were raised.
    std::vector<plat::ScriptedDialogs::Shown> out;
    for (const auto& s : boxes.Log())
      if (s.kind != plat::ScriptedDialogs::Shown::Sound) out.push_back(s);
    return out;
  }
  // Handles the window's events (the worker's outcome comes through them) until done() holds, or
  // gives up naming what it waited for.
  template <class Done>
  static bool HandleEventsUntil(Done done, const char* what) {
    // WaitUntil keeps calling this lambda; each call handles pending events for up to 10 ms before
    // testing done(), so a result the worker posts to this thread can arrive between checks.
    return testsupport::WaitUntil([&] {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      return done();
    }, what);
  }
  void SetUp() override { plat::SetDialogs(&boxes); }
  // Cleared before the fixture's boxes member is destroyed, so no later test can reach this
  // fixture's boxes.
  void TearDown() override { plat::SetDialogs(nullptr); }
  plat::ScriptedDialogs boxes;
};

TEST_F(DialogTest, SetModeRefusesADifferentVerifyAndStoresOnOk) {
  SchemePasswordData data{"old", false};
  // true opens the dialog in set mode: both edits start with the stored password and the verify
  // edit is enabled.
  TSetupSchPwd dialog(data, true);
  EXPECT_EQ(dialog.PasswordEdit()->text(), "old");
  EXPECT_EQ(dialog.VerifyEdit()->text(), "old");
  EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
  // Masked with "*", one per character, not the style's own mask character.
  EXPECT_EQ(dialog.PasswordEdit()->displayText(), "***");
  EXPECT_EQ(dialog.VerifyEdit()->displayText(), "***");
  EXPECT_TRUE(dialog.VerifyEdit()->isEnabled());
  dialog.PasswordEdit()->setText("NewPwd");
  dialog.VerifyEdit()->setText("other");
  dialog.CheckBox()->setChecked(true);
  // With the two edits differing, accept only shows kPwdVerifyFailed: the dialog stays open and
  // data keeps "old".
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);  // still open
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].text, kPwdVerifyFailed);
  EXPECT_EQ(data.password, "old");
  dialog.VerifyEdit()->setText("newpwd");  // other letter case is the same password
  // "NewPwd" and "newpwd" differ only in case, so this accept succeeds and stores the password
  // edit's text with the checkbox state.
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(data.password, "NewPwd");
  EXPECT_TRUE(data.checkPwdForRestore);
}

TEST_F(DialogTest, CheckModeStartsEmptyAndComparesWithoutCase) {
  SchemePasswordData data{"Secret", true};
  {
    // false opens check mode: the edit starts empty, and the verify edit and checkbox are disabled
    // because nothing is stored.
    TSetupSchPwd dialog(data, false);
    EXPECT_TRUE(dialog.PasswordEdit()->text().isEmpty());
    EXPECT_FALSE(dialog.VerifyEdit()->isEnabled());
    EXPECT_FALSE(dialog.CheckBox()->isEnabled());
    dialog.PasswordEdit()->setText("sECRET");
    dialog.accept();
    // The inner scope destroys the matched dialog before the log is checked, so the later box can
    // only come from the wrong guess.
    EXPECT_TRUE(dialog.Matched());
  }
  EXPECT_TRUE(Shown().empty());
  TSetupSchPwd wrong(data, false);
  wrong.PasswordEdit()->setText("guess");
  wrong.accept();
  EXPECT_FALSE(wrong.Matched());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].caption, kPwdWrongCaption);
  EXPECT_EQ(Shown()[0].text, kPwdWrongText);
  EXPECT_EQ(data.password, "Secret");  // checking never changes the file's password
}

TEST_F(DialogTest, CompressRunsOnAWorkerAndReportsDone) {
  testsupport::ScratchFolder dir;
  const std::string source = dir / "big.dmp", packed = dir / "big.z";
  {
    std::ofstream out(source);
    for (int i = 0; i < 20000; ++i) out << "row " << i << "\n";
  }
  TCompressForm form;
  bool finished = false;
  form.OnFinished = [&] { finished = true; };
  form.SourceEdit()->setText(QString::fromStdString(source));
  form.DestinationEdit()->setText(QString::fromStdString(packed));
  // The checks right after Do() run before any event is handled, so the worker's outcome cannot
  // have reached the form yet and it must still be busy with browsing disabled.
  form.Do();
  EXPECT_TRUE(form.Busy());
  EXPECT_FALSE(form.SourceBrowseButton()->isEnabled());
  EXPECT_EQ(form.StatusLabel()->text(), "working...");
  ASSERT_TRUE(HandleEventsUntil([&] { return finished; }, "the compression to finish"));
  EXPECT_EQ(form.StatusLabel()->text(), "done");
  EXPECT_TRUE(form.SourceBrowseButton()->isEnabled());
  EXPECT_TRUE(olv::IsCompressedFile(packed));

  // And back, into a file that exists: the overwrite question comes first.
  const std::string back = dir / "back.dmp";
  std::ofstream(back) << "old";
  form.UnCompressButton()->setChecked(true);
  form.SourceEdit()->setText(QString::fromStdString(packed));
  form.DestinationEdit()->setText(QString::fromStdString(back));
  // back already exists, so the form asks before overwriting; this queued IDYES is the answer, and
  // without it no expansion would start.
  boxes.QueueAnswer(plat::IDYES);
  finished = false;
  form.Do();
  ASSERT_TRUE(HandleEventsUntil([&] { return finished; }, "the expansion to finish"));
  // Compressing and then expanding must give back the 20000 rows byte for byte, replacing the
  // "old" content.
  std::ifstream a(source), b(back);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));
}

TEST_F(DialogTest, CompressOfAMissingSourceShowsTheErrorAndStartsNothing) {
  testsupport::ScratchFolder dir;
  TCompressForm form;
  form.SourceEdit()->setText(QString::fromStdString(dir / "none.dmp"));
  form.DestinationEdit()->setText(QString::fromStdString(dir / "x"));
  // The source does not exist, so Do() shows one error box and never enters the busy state or sets
  // a status text.
  form.Do();
  EXPECT_FALSE(form.Busy());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].text, "File " + (dir / "none.dmp") + "not exist!");
  EXPECT_TRUE(form.StatusLabel()->text().isEmpty());
}

}  // namespace
}  // namespace sch

TEST(RunLogWindow, ShowsTheRowTextsAndTheRecord) {
  sch::TSchemeLog log;
  log.ExitCode = 3;
  log.RunScripts = "\"/usr/bin/exp\" system/*** file=/bak/a.dmp";
  log.ResultMsgs = "Run Scripts...Failed with exit code 3";
  sch::RunLogRow row{{"2", "2026.12.10 08:30:00", "2026.12.10 08:31:05", "Timed", "Falied", "disk full"}};
  // Fields 0 to 5 take the six row cells as given, field 6 shows the log's exit code, and the two
  // memos show the command line and the result messages.
  sch::TSchemeRunLog window(log, row);
  EXPECT_EQ(window.windowTitle(), "Run logs");
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(window.Field(i)->text().toStdString(), row.cells[i]) << i;
    EXPECT_TRUE(window.Field(i)->isReadOnly());
  }
  EXPECT_EQ(window.Field(6)->text(), "3");
  EXPECT_EQ(window.ScriptMemo()->toPlainText().toStdString(), log.RunScripts);
  EXPECT_EQ(window.LogMemo()->toPlainText().toStdString(), log.ResultMsgs);
  EXPECT_TRUE(window.LogMemo()->isReadOnly());
}
