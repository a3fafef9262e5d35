#pragma once
// A database session for the Oracle schemes' tests, in place of the data module's: it notes the
// login (user/password@service) and password of the last connect and the last script it ran,
// refuses the connect with `fail` when that is set, and answers AL32UTF8 (873) for the
// database's character set. One test thread at a time.
#include <stdexcept>
#include <string>

#include "app/core/OracleSession.h"

namespace schtest {

class FakeSession : public sch::TOracleSession {
 public:
  std::string login, password, script, fail;
  void Connect(const std::string& u, const std::string& p, const std::string& s) override {
    login = u + "/" + p + "@" + s;
    password = p;
    if (!fail.empty()) throw std::runtime_error(fail);
  }
  void ExecScript(const std::string& text) override { script = text; }
  std::string DatabaseCharset() override { return "AL32UTF8"; }
  unsigned DatabaseCharsetId() override { return 873; }
};

}  // namespace schtest
