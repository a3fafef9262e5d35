// The connect form's window: captions in the dialog's language, the values it starts from and
// gives back, and logons retried through the modal window with a failed one reported.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <deque>

#include "dataaccess/ConnectDialog.h"
#include "dataaccess/DAConnection.h"
#include "dataaccess/qt/QtConnectForm.h"
#include "tests/support/ScopedDataAccessServices.h"

namespace da {
namespace {

// A server that accepts only the password "tiger".
class TigerServer : public TVtConnection {
 public:
  // Connect ignores its argument and judges only the inherited Password field, so any password but
  // "tiger" throws EDAError 1017, whose "logon denied" text the simulated user later looks for in
  // the message box.
  void Connect(const std::string&) override {
    if (Password != "tiger") throw EDAError(1017, "invalid username/password; logon denied");
    Connected = true;
  }
  void Disconnect() override { Connected = false; }
  void StartTransaction() override {}
  void Commit() override {}
  void Rollback() override {}
  std::unique_ptr<TVtCommand> CreateCommand() override { return nullptr; }
  std::unique_ptr<TVtRecordSet> CreateRecordSet() override { return nullptr; }
};

class TigerConnection : public TCustomDAConnection {
 protected:
  // Installs a TigerServer as the inner connection, so the logons this connection makes are
  // accepted or refused by TigerServer::Connect.
  void CreateIConnection() override { SetIConnection(std::make_unique<TigerServer>()); }
};

TEST(QtConnectForm, WindowShowsTheDialogsCaptionsAndValues) {
  TCustomConnectDialog dialog;
  dialog.SetLanguage(3);
  // The window takes its captions from the dialog after SetLanguage(3), and starts from username
  // "scott", password "pw" and server "db1", with "db1" and "db2" as the server list.
  QtConnectDialog window(dialog, {"scott", "pw", "db1"}, {"db1", "db2"});
  EXPECT_EQ(window.windowTitle(), "Anmeldung");
  EXPECT_EQ(window.ConnectButton()->text(), "Ok");
  EXPECT_EQ(window.CancelButton()->text(), "Abbrechen");
  EXPECT_EQ(window.PasswordEdit()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(window.ServerBox()->count(), 2);
  window.UsernameEdit()->setText("adams");
  // "db9" is not among the two listed servers; Values still returns it as typed, so the server box
  // is editable rather than a fixed choice.
  window.ServerBox()->setEditText("db9");
  // Clicking the button sets the result without exec being called, so the window can be checked
  // without an event loop.
  window.ConnectButton()->click();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  const TConnectFormValues values = window.Values();
  EXPECT_EQ(values.Username, "adams");
  // The password field was never touched, so the starting value comes back unchanged.
  EXPECT_EQ(values.Password, "pw");
  EXPECT_EQ(values.Server, "db9");
}

// The connection owns no form of its own; the connectForm hook in the installed services sends
// each logon prompt to RunConnectForm with the Qt form. The first password is refused, then the
// second is accepted.
TEST(QtConnectForm, LogonRetriesThroughTheModalWindow) {
  TigerConnection connection;
  TCustomConnectDialog dialog;
  connection.SetConnectDialog(&dialog);
  QtConnectForm form;
  DataAccessServices withForm;
  // The lambda keeps a reference to form, which is declared before services and so is destroyed
  // after it.
  withForm.connectForm = [&form](TCustomConnectDialog& d) { return RunConnectForm(d, form); };
  const testsupport::ScopedDataAccessServices services(std::move(withForm));
  std::deque<std::string> passwords = {"lion", "tiger"};
  int errorsShown = 0;
  // Plays the user: answers each modal window as it comes up.
  QTimer user;
  // With interval 0 the timer fires whenever the event loop is idle. Connect blocks inside the
  // modal windows' own event loops, so this lambda runs there and answers whichever window is
  // active.
  QObject::connect(&user, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      ++errorsShown;
      EXPECT_TRUE(box->text().contains("logon denied"));
      box->accept();
    } else if (auto* window = dynamic_cast<QtConnectDialog*>(modal); window && !passwords.empty()) {
      window->UsernameEdit()->setText("scott");
      window->PasswordEdit()->setText(QString::fromStdString(passwords.front()));
      passwords.pop_front();
      window->ConnectButton()->click();
    }
  });
  // The timer must be started before Connect, since Connect does not return until a logon has been
  // answered.
  user.start(0);
  connection.Connect();
  user.stop();
  EXPECT_TRUE(connection.Connected());
  // Only "lion" is refused, so exactly one error box appears before "tiger" succeeds.
  EXPECT_EQ(errorsShown, 1);
  EXPECT_EQ(connection.Username(), "scott");
}

}  // namespace
}  // namespace da
