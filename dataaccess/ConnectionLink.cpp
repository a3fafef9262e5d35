#include "dataaccess/ConnectionLink.h"

#include "dataaccess/DAConnection.h"
#include "dataaccess/DADataSet.h"
#include "dataaccess/DASQL.h"

namespace da {

template <class Client>
TConnectionLink<Client>::~TConnectionLink() {
  if (registered_) registered_->UnRegisterClient(&client_);
}

template <class Client>
bool TConnectionLink<Client>::Set(TCustomDAConnection* connection) {
  if (connection == connection_ && connection == client_.UsedConnection() &&
      (!connection || registered_ == connection))
    return false;
  if (registered_) {
    client_.Disconnect();
    registered_->UnRegisterClient(&client_);
    registered_ = nullptr;
  }
  connection_ = connection;
  if (connection_) Register(*connection_);
  return true;
}

template <class Client>
TCustomDAConnection& TConnectionLink<Client>::Connected() const {
  TCustomDAConnection* connection = client_.UsedConnection();
  if (!connection) throw EDatabaseError("Connection is not defined.");
  if (!connection->Connected()) connection->Connect();
  return *connection;
}

template <class Client>
bool TConnectionLink<Client>::Join(TCustomDAConnection& used) {
  if (connection_ || registered_ == &used) return false;
  Register(used);
  return true;
}

template <class Client>
void TConnectionLink<Client>::Register(TCustomDAConnection& connection) {
  registered_ = &connection;
  Client* client = &client_;
  connection.RegisterClient(client, [client](bool connected) {
    if (!connected) client->Disconnect();
  });
}

template class TConnectionLink<TCustomDADataSet>;
template class TConnectionLink<TCustomDASQL>;

}  // namespace da
