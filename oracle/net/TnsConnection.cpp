/*
 * Frames a byte stream into TNS packets over a TSocket. Connect sends a CONNECT packet and follows
 * REDIRECT and RESEND answers until ACCEPT. After that, WriteBytes fills DATA packets in
 * sendBuffer_, and ReadBytes or ReadView flush the pending request and read DATA packets into
 * readBuffer_, answering break and reset markers along the way. Packet sends go through sendLock_,
 * so SendBreak on another thread can slip a break marker in between packets; resetLock_ and
 * resets_ tell it when the owner has finished the reset exchange. A failing step closes the socket
 * and resets the read and write positions.
 */
#include "oracle/net/TnsConnection.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "foundation/base/Exception.h"
#include "oracle/net/NetErrors.h"

namespace ora {
namespace {

constexpr int kHeaderSize = 8;
constexpr int kDataPreamble = 10;  // header and data flags
constexpr int kMarkerSize = 11;
// Bytes in a CONNECT packet before its descriptor: the header and the fixed fields.
constexpr int kConnectFixedSize = 34;
// Largest packet length ReadPacket accepts, whatever sdu_ is.
constexpr int kLongestPacket = 4086;
constexpr int kHighestPacketType = 19;
// A granted SDU below this is ignored by TakeAccept and the offered one is kept.
constexpr int kSmallestUsableSdu = 512;

// Big-endian 16-bit store, e.g. 0x1234 becomes bytes 0x12 then 0x34.
void PutU16(std::uint8_t* p, unsigned v) {
  p[0] = std::uint8_t(v >> 8);
  p[1] = std::uint8_t(v);
}

unsigned GetU16(const std::uint8_t* p) { return unsigned(p[0]) << 8 | p[1]; }

// The length in bytes 0-1 counts the header itself; the type goes in byte 4 and the other header
// bytes are zero.
void PutHeader(std::uint8_t* packet, int length, std::uint8_t type) {
  PutU16(packet, unsigned(length));
  PutU16(packet + 2, 0);
  packet[4] = type;
  packet[5] = 0;
  PutU16(packet + 6, 0);
}

bool SameLetters(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

}  // namespace

// Runs a step, and on any exception closes the socket before rethrowing. If SendBreak shut the
// stream (interrupted_) or Cancel ran, the step's own error is replaced by kInterrupted; exchange
// clears interrupted_, so only the first failure after a break reports it.
template <class Body>
auto TTnsConnection::ClosingOnFailure(Body body) {
  try {
    return body();
  } catch (...) {
    CloseSocket();
    // Whatever the failing step saw, it saw a stream a break shut down.
    if (interrupted_.exchange(false) || cancelled_) throw ENetError(ENetError::kInterrupted);
    throw;
  }
}

// Finds key=value in a descriptor, matching the key case-insensitively only at the start or right
// after '('; the value runs to the next ')' or to the end. E.g. PORT in
// "(ADDRESS=(HOST=db)(port=1522))" yields "1522". The result is empty when the key is empty or
// absent.
std::string GetDescriptorValue(const std::string& text, const std::string& key) {
  if (key.empty()) return {};
  // The bound keeps text[at + key.size()] in range for the '=' test.
  for (std::size_t at = 0; at + key.size() < text.size(); ++at) {
    if (at > 0 && text[at - 1] != '(') continue;
    if (!std::equal(key.begin(), key.end(), text.begin() + std::ptrdiff_t(at), SameLetters)) continue;
    if (text[at + key.size()] != '=') continue;
    const std::size_t from = at + key.size() + 1;
    const std::size_t to = text.find(')', from);
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
  }
  return {};
}

// Without a deadline it waits as long as needed; with one, it returns false once the deadline
// passes while the lock is still held. held_ is rechecked after every wakeup, covering spurious
// wakes and another waiter that got there first.
bool TTnsConnection::TSendLock::Take(std::optional<std::chrono::steady_clock::time_point> deadline) {
  plat::MutexLock hold(m_);
  while (held_) {
    if (!deadline) {
      hold.wait(freed_);
    } else if (hold.waitUntil(freed_, *deadline) == std::cv_status::timeout && held_) {
      return false;
    }
  }
  held_ = true;
  return true;
}

void TTnsConnection::TSendLock::Give() {
  {
    plat::MutexLock hold(m_);
    held_ = false;
  }
  freed_.notify_one();
}

// A null socket is replaced by a TPosixSocket.
TTnsConnection::TTnsConnection(std::unique_ptr<TSocket> socket)
    : socket_(socket ? std::move(socket) : std::make_unique<TPosixSocket>()) {}

TTnsConnection::~TTnsConnection() { CloseSocket(); }

bool TTnsConnection::Connected() const {
  TSendHold lock(sendLock_);
  return SendSide().Connected();
}

void TTnsConnection::CheckConnected() const {
  if (!Connected()) throw ENetError(ENetError::kNotConnected);
}

// With an overall deadline, each address gets the time left capped at the default, e.g. 7500 ms
// left gives 7500 and 60000 left gives 20000; no time left fails at once with ETIMEDOUT.
void TTnsConnection::OpenSocket(const std::string& host, int port) {
  TSendHold lock(sendLock_);
  if (deadline_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now()).count();
    if (left <= 0) throw ESocketError(ESocketError::Step::Connect, ETIMEDOUT, "Connect failed: timed out");
    SendSide().SetConnectTimeout(int(std::min<long long>(left, TPosixSocket::kDefaultConnectTimeoutMs)));
  }
  SendSide().Connect(host, port);
}

void TTnsConnection::CloseSocket() {
  {
    // Closing under sendLock_ keeps it from falling between SendBreak's connected check and its
    // TrySend.
    TSendHold lock(sendLock_);
    SendSide().Close();
  }
  // Nothing of a closed stream is read or sent later.
  writePos_ = kDataPreamble;
  readLength_ = readPos_ = 0;
  replyPending_ = false;
  replyDeadline_.reset();
}

void TTnsConnection::Connect(const std::string& host, int port, const std::string& sid) {
  // Cancel is permanent: every later Connect fails.
  if (cancelled_) throw ENetError(ENetError::kInterrupted);
  CloseSocket();
  host_ = host;
  port_ = port;
  sid_ = sid;
  packetLimit_ = sdu_;
  breakPending_ = false;
  interrupted_ = false;
  ClosingOnFailure([&] {
    OpenSocket(host_, port_);
    // RESEND and REDIRECT answers together may number at most kMaxHops. RESEND sends the same
    // CONNECT again on the same socket; REDIRECT sends it to the address FollowRedirect has just
    // opened.
    for (int hops = 0;;) {
      SendConnect();
      const PacketInfo answer = ReadPacket();
      switch (answer.type) {
        case kAccept:
          TakeAccept(answer);
          return;
        case kRefuse:
          throw ENetError(ENetError::kRefused);
        case kRedirect:
          if (++hops > kMaxHops) throw ENetError(ENetError::kTooManyHops);
          FollowRedirect(answer);
          break;
        case kResend:
          if (++hops > kMaxHops) throw ENetError(ENetError::kTooManyHops);
          break;
        default:
          throw ENetError(ENetError::kUnexpectedPacket);
      }
    }
  });
}

void TTnsConnection::SendConnect() {
  const std::string descriptor = "(DESCRIPTION=(ADDRESS=(PROTOCOL=tcp)(HOST=" + host_ + ")(PORT=" +
                                 std::to_string(port_) + "))(CONNECT_DATA=(SID=" + sid_ + ")))";
  const int length = kConnectFixedSize + int(descriptor.size());
  // Bounded by the buffer, not the SDU, and checked before anything is written or sent.
  if (descriptor.size() > std::size_t(kBufferSize - kConnectFixedSize)) {
    throw olv::Exception("Connect descriptor of " + std::to_string(descriptor.size()) +
                         " bytes does not fit the packet");
  }
  std::uint8_t* p = sendBuffer_.data();
  PutU16(p + 8, 0x0133);             // version
  PutU16(p + 10, 0x012C);            // lowest compatible version
  PutU16(p + 12, 0);                 // service options
  PutU16(p + 14, unsigned(sdu_));
  PutU16(p + 16, unsigned(tdu_));
  PutU16(p + 18, 0x7F08);            // protocol characteristics
  PutU16(p + 20, 0);                 // line turnaround
  p[22] = 0x01;                      // value of one in hardware
  p[23] = 0x00;
  PutU16(p + 24, unsigned(descriptor.size()));
  PutU16(p + 26, kConnectFixedSize);
  p[28] = 0x00;                      // largest connect data the client takes: 1024
  p[29] = 0x00;
  p[30] = 0x04;
  p[31] = 0x00;
  p[32] = 4;                         // connect flags
  p[33] = 0;
  std::memcpy(p + kConnectFixedSize, descriptor.data(), descriptor.size());
  SendPacket(p, length, kConnect);
}

void TTnsConnection::TakeAccept(const PacketInfo& packet) {
  // The server may grant a smaller SDU than offered; packets beyond it would not be taken.
  if (packet.length >= 14) {
    // Bytes 12-13 hold the granted SDU, taken only if it is at least kSmallestUsableSdu and below
    // the offer, e.g. offer 8192 and grant 2048 gives packetLimit_ 2048, while a grant of 256
    // leaves 8192.
    const int granted = int(GetU16(readBuffer_.data() + 12));
    if (granted >= kSmallestUsableSdu && granted < sdu_) packetLimit_ = granted;
  }
}

void TTnsConnection::FollowRedirect(const PacketInfo& packet) {
  if (packet.length < kDataPreamble) throw ENetError(ENetError::kPacketTooShort);
  // The announced text length in bytes 8-9 is clipped to what the packet holds, and the text is
  // cut at the first NUL.
  const int announced = int(GetU16(readBuffer_.data() + 8));
  const int available = std::min(announced, packet.length - kDataPreamble);
  const char* from = reinterpret_cast<const char*>(readBuffer_.data() + kDataPreamble);
  const std::string text(from, std::find(from, from + available, '\0'));

  const std::string host = GetDescriptorValue(text, "HOST");
  const std::string portText = GetDescriptorValue(text, "PORT");
  int port = 0;
  // At most five digits, so stoi cannot throw or overflow: "1521" gives 1521, "70000" fails the
  // 65535 bound, and "15a1" leaves port 0 and throws.
  const bool digitsOnly = !portText.empty() && portText.size() <= 5 &&
                          std::all_of(portText.begin(), portText.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digitsOnly) port = std::stoi(portText);
  if (host.empty() || port < 1 || port > 65535) throw ENetError(ENetError::kUnexpectedPacket);

  // SID takes precedence over SERVICE_NAME.
  std::string sid = GetDescriptorValue(text, "SID");
  if (sid.empty()) sid = GetDescriptorValue(text, "SERVICE_NAME");
  // A redirect that names only an address sends us on with the service we asked for.
  if (!sid.empty()) sid_ = sid;
  host_ = host;
  port_ = port;
  CloseSocket();
  OpenSocket(host_, port_);
}

void TTnsConnection::Disconnect() {
  if (Connected()) {
    // Any unsent request bytes are dropped, so the end-of-file packet goes out empty.
    writePos_ = kDataPreamble;
    try {
      FlushData(kEndOfFileFlag);
    } catch (const std::exception&) {
      // The peer is gone already; there is nothing left to tell it.
    }
  }
  CloseSocket();
  breakPending_ = false;
}

void TTnsConnection::SendPacket(std::uint8_t* packet, int length, std::uint8_t type) {
  // The header is written before sendLock_ is taken; the whole packet then goes out under the
  // lock, so a break marker never lands inside it. A Send shorter than length, including 0 when
  // closed, is kShortTransfer.
  PutHeader(packet, length, type);
  TSendHold lock(sendLock_);
  if (!SendSide().Connected()) throw ENetError(ENetError::kNotConnected);
  if (SendSide().Send(packet, length) != length) throw ENetError(ENetError::kShortTransfer);
}

void TTnsConnection::SendMarker(MarkerKind kind) {
  // Byte 8 is 1 and byte 10 the kind, the same bytes ReadDataPacket and ResetAfterBreak inspect.
  std::uint8_t marker[kMarkerSize] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, kind};
  SendPacket(marker, kMarkerSize, kMarker);
}

// The limit starts at receiveTimeoutMs_, is tightened to packetTimeoutMs_ once a packet has
// started, then to the time left before deadline_ and replyDeadline_; 0 means no limit. E.g.
// receive 0, packet 5000 and a reply deadline 1200 ms away give 1200. ceil makes a fraction of a
// millisecond count as 1, not as expired.
int TTnsConnection::WaitLimit(bool started) const {
  int limit = receiveTimeoutMs_;
  if (started && (limit <= 0 || packetTimeoutMs_ < limit)) limit = packetTimeoutMs_;
  for (const auto& until : {deadline_, replyDeadline_}) {
    if (!until) continue;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
    if (left <= 0) throw ESocketError(ESocketError::Step::Stream, ETIMEDOUT, "Receive failed: timed out");
    if (limit <= 0 || left < limit) limit = int(left);
  }
  return limit;
}

void TTnsConnection::ReceiveExact(std::uint8_t* buffer, int count, bool started) {
  while (count > 0) {
    socket_->SetReceiveTimeout(WaitLimit(started));
    const int n = socket_->Receive(buffer, count);
    // A closed or shut-down stream returns 0 or less, ending the read as a short transfer.
    if (n <= 0) throw ENetError(ENetError::kShortTransfer);
    // A reply that has begun must arrive whole within the packet timeout, however many packets
    // it takes and however long the server worked before it began.
    if (replyPending_ && !replyDeadline_) replyDeadline_ = Clock::now() + std::chrono::milliseconds(packetTimeoutMs_);
    buffer += n;
    count -= n;
    // Once any byte is in, later waits for this packet use the packet timeout.
    started = true;
  }
}

TTnsConnection::PacketInfo TTnsConnection::ReadPacket() {
  std::uint8_t* p = readBuffer_.data();
  // The header wait has no packet timeout, since the server may work long before it answers; the
  // body then must follow within it.
  ReceiveExact(p, kHeaderSize, false);
  const int length = int(GetU16(p));
  const std::uint8_t type = p[4];
  // Type, length and minimum size are checked before the body is read, so a bad length never
  // drives the receive.
  if (type > kHighestPacketType) throw ENetError(ENetError::kBadPacketType);
  if (length > kLongestPacket || length > sdu_) throw ENetError(ENetError::kPacketTooLong);
  if (length < kHeaderSize) throw ENetError(ENetError::kPacketTooShort);
  ReceiveExact(p + kHeaderSize, length - kHeaderSize, true);
  return {length, type};
}

void TTnsConnection::WriteBytes(const void* buffer, std::size_t count) {
  const auto* from = static_cast<const std::uint8_t*>(buffer);
  while (count > 0) {
    // A full packet is flushed only when more bytes arrive. E.g. packetLimit_ 2048 and 5000 bytes
    // send two packets of 2038 payload bytes and leave 924 buffered.
    if (writePos_ >= packetLimit_) FlushData(0);
    const std::size_t n = std::min(count, std::size_t(packetLimit_ - writePos_));
    std::memcpy(sendBuffer_.data() + writePos_, from, n);
    writePos_ += int(n);
    from += n;
    count -= n;
  }
}

// Sends sendBuffer_ up to writePos_ as one DATA packet, with dataFlags in bytes 8-9.
void TTnsConnection::FlushData(std::uint16_t dataFlags) {
  ClosingOnFailure([&] {
    const int length = writePos_;
    writePos_ = kDataPreamble;
    PutU16(sendBuffer_.data() + 8, dataFlags);
    // Flags 0 start a request. The stray-data check is skipped while a reply is still pending,
    // because waiting bytes then belong to it; clearing replyDeadline_ lets the reply's first
    // received byte arm it again.
    if (dataFlags == 0) {
      // A new request: whatever the server sent since the last reply ended answers none of ours,
      // and would be read as this request's reply.
      if (!replyPending_ && socket_->DataWaiting()) throw ENetError(ENetError::kStrayData);
      replyPending_ = true;
      replyDeadline_.reset();
    }
    SendPacket(sendBuffer_.data(), length, kData);
  });
}

void TTnsConnection::ReadDataPacket() {
  CheckConnected();
  for (;;) {
    const PacketInfo packet = ReadPacket();
    if (packet.type == kData) {
      if (packet.length < kDataPreamble) throw ENetError(ENetError::kPacketTooShort);
      readLength_ = packet.length;
      readPos_ = kDataPreamble;
      return;
    }
    if (packet.type != kMarker) throw ENetError(ENetError::kUnexpectedPacket);
    if (packet.length < kMarkerSize) throw ENetError(ENetError::kPacketTooShort);
    const std::uint8_t* p = readBuffer_.data();
    // A marker with byte 8 of 0, or of 1 with a kind other than reset, is a break, so
    // ResetAfterBreak then waits for the server's reset; a lone reset marker only gets a reset
    // sent back.
    if (p[8] == 0 || (p[8] == 1 && p[10] != kResetMarker)) breakPending_ = true;
    ResetAfterBreak();
  }
}

// Fills exactly count bytes across packet boundaries, flushing the pending request before the
// first read of its reply.
std::size_t TTnsConnection::ReadBytes(void* buffer, std::size_t count) {
  return ClosingOnFailure([&] {
    auto* to = static_cast<std::uint8_t*>(buffer);
    std::size_t copied = 0;
    while (copied < count) {
      if (readPos_ >= readLength_) {
        // A request goes out at the latest when its reply is read.
        if (writePos_ > kDataPreamble) FlushData(0);
        ReadDataPacket();
      }
      const std::size_t n = std::min(count - copied, std::size_t(readLength_ - readPos_));
      std::memcpy(to + copied, readBuffer_.data() + readPos_, n);
      readPos_ += int(n);
      copied += n;
    }
    return copied;
  });
}

// Hands out a pointer into readBuffer_ instead of copying; it is good only until the next packet
// is read. It returns at most max bytes from one packet, and at least one unless max is 0.
std::size_t TTnsConnection::ReadView(const std::uint8_t*& data, std::size_t max) {
  return ClosingOnFailure([&] {
    if (readPos_ >= readLength_) {
      if (writePos_ > kDataPreamble) FlushData(0);
      ReadDataPacket();
      while (readPos_ >= readLength_) ReadDataPacket();  // a DATA packet may carry no payload
    }
    const std::size_t n = std::min(max, std::size_t(readLength_ - readPos_));
    data = readBuffer_.data() + readPos_;
    readPos_ += int(n);
    return n;
  });
}

void TTnsConnection::SendBreak() {
  // Nothing here closes the socket: the owner's thread may be inside a receive on it. Shutting
  // the stream down wakes that receive, and the owner closes.
  std::uint64_t resetsBefore = 0;
  {
    plat::MutexLock hold(resetLock_);
    // resets_ is recorded before the marker goes out, so a reset that finishes after the marker
    // shows up as a change.
    resetsBefore = resets_;
  }
  const auto grace = std::chrono::milliseconds(kBreakGraceMs);
  bool marked = false;
  // Half the grace goes to getting sendLock_, since the owner may be mid-send, and half to waiting
  // for the owner's reset. A marker that cannot go out whole at once, or no reset in time, ends in
  // the shutdown below; with no connection it returns having done nothing.
  if (sendLock_.try_lock_for(grace / 2)) {
    TSendHold lock(sendLock_, TSendHold::kAdopt);
    if (!SendSide().Connected()) return;
    std::uint8_t marker[kMarkerSize] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, kBreakMarker};
    PutHeader(marker, kMarkerSize, kMarker);
    // Never waits: a server that stopped reading must not hold the break up.
    marked = SendSide().TrySend(marker, kMarkerSize) == kMarkerSize;
  }
  if (marked) {
    const auto deadline = std::chrono::steady_clock::now() + grace / 2;
    plat::MutexLock hold(resetLock_);
    // The loop tolerates spurious wakeups and stops at the deadline.
    while (resets_ == resetsBefore)
      if (hold.waitUntil(resetSeen_, deadline) == std::cv_status::timeout) break;
    if (resets_ != resetsBefore) return;
  }
  interrupted_ = true;
  socket_->Shutdown();
}

void TTnsConnection::ReplyEnded() {
  replyPending_ = false;
  replyDeadline_.reset();
  // Unread bytes left in the packet would be read as the next reply, so the connection is closed
  // instead.
  if (readPos_ < readLength_) CloseSocket();
}

void TTnsConnection::Cancel() {
  // Set before the socket is cancelled, so the failure this causes in the owner's step is reported
  // as kInterrupted.
  cancelled_ = true;
  socket_->Cancel();
}

void TTnsConnection::ResetAfterBreak() {
  ClosingOnFailure([&] {
    CheckConnected();
    // After the reset is sent, packets are discarded while a break is pending, up to the server's
    // reset marker.
    SendMarker(kResetMarker);
    while (breakPending_) {
      const PacketInfo packet = ReadPacket();
      if (packet.type != kMarker) continue;  // the rest of the interrupted reply
      if (packet.length < kMarkerSize) throw ENetError(ENetError::kPacketTooShort);
      const std::uint8_t* p = readBuffer_.data();
      if (p[8] == 1 && p[10] == kResetMarker) breakPending_ = false;
    }
    // The interrupted packet's remainder is dropped; raising resets_ and notifying wakes SendBreak
    // while it waits out its grace period.
    readLength_ = readPos_ = 0;
    {
      plat::MutexLock hold(resetLock_);
      ++resets_;
    }
    resetSeen_.notify_all();
  });
}

}  // namespace ora
