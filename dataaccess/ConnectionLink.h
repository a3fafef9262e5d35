#pragma once
// TConnectionLink: a component's tie to its connection, the one piece the SQL component and the
// SQL dataset share. It holds the connection set on the component (Connection) and the one the
// component is a client of (Registered): the one set, or, with none set, the connection the
// component used (a driver's fallback, such as a default session). A client is told of its
// connection's disconnect and disconnects itself; moving to another connection disconnects it
// first.
//
// Client: TCustomDADataSet or TCustomDASQL (UsedConnection, Disconnect).
// Ownership: refers to the connections and the client; leaves the registered connection when it
// goes. One thread, the client's.
namespace da {

class TCustomDAConnection;

template <class Client>
class TConnectionLink {
 public:
  explicit TConnectionLink(Client& client) : client_(client) {}
  ~TConnectionLink();
  TConnectionLink(const TConnectionLink&) = delete;
  TConnectionLink& operator=(const TConnectionLink&) = delete;

  TCustomDAConnection* Connection() const { return connection_; }
  TCustomDAConnection* Registered() const { return registered_; }
  // The component's SetConnection: unless nothing would change (false), leaves the registered
  // connection (the client disconnected first), takes connection (nullptr: none) and becomes
  // its client. The caller then brings its server object up to date.
  bool Set(TCustomDAConnection* connection);
  // The component's CheckConnection: the connection the client uses, connected; raises
  // "Connection is not defined." when there is none.
  TCustomDAConnection& Connected() const;
  // With no connection set, makes the client one of used's; true when it did now.
  bool Join(TCustomDAConnection& used);

 private:
  void Register(TCustomDAConnection& connection);

  Client& client_;
  TCustomDAConnection* connection_ = nullptr;
  TCustomDAConnection* registered_ = nullptr;
};

}  // namespace da
