/*
 * Implements LOB and file values: a locator allocated lazily in the service context's environment
 * and freed only when owned. Content is either cached in the blob's pieces and moved whole by
 * ReadLob and WriteLob, or read directly through the locator. A whole read takes the server's
 * length first, then reads PieceSize pieces at 1-based offsets until a short or empty piece. It
 * raises when a piece exceeds its room or the remaining length, or when the total falls short.
 * TOraFile wraps its read in Open and Close, and a missing file is an empty value.
 */
#include "oracle/values/OraLob.h"

#include <algorithm>
#include <vector>

#include "oracle/client/OraCall.h"
#include "oracle/OraConsts.h"

namespace ora {

namespace {

// Turns a failing status into an exception through the shared error handle.
void CheckLob(sword status) { Check(status, OciClient().hOCIError); }

}  // namespace

TOraLob::TOraLob(OCISvcCtx* svc) : TOraLob(svc, OCI_DTYPE_LOB) {}

// SetOCISvcCtx also reads the environment from the context, so a LOB made with a context allocates
// its locator in that context's environment.
TOraLob::TOraLob(OCISvcCtx* svc, ub4 descriptorType) : descriptorType_(descriptorType) { SetOCISvcCtx(svc); }

// FreeLob may throw from the library; the destructor swallows it so destruction never throws.
TOraLob::~TOraLob() {
  try {
    FreeLob();
  } catch (...) {
    // The library is gone (unloaded first): nothing is left to free.
  }
}

// Falls back to the global environment when no service context has provided one.
OCIEnv* TOraLob::Environment() const { return env_ ? env_ : OciClient().hOCIEnv; }

void TOraLob::SetOCISvcCtx(OCISvcCtx* svc) {
  svc_ = svc;
  // A null context clears svc_ but keeps any environment read earlier.
  if (svc) CheckLob(OCIAttrGet(svc, OCI_HTYPE_SVCCTX, &env_, nullptr, OCI_ATTR_ENV, OciClient().hOCIError));
}

// Allocates only when there is no locator. A plain LOB locator then gets the empty-LOB attribute
// set; a file locator skips that step.
void TOraLob::AllocLob() {
  if (locator_) return;
  if (!OciClient().OCIInited) OCIInit();
  void* locator = nullptr;
  CheckLob(OCIDescriptorAlloc(Environment(), &locator, descriptorType_, 0, nullptr));
  locator_ = static_cast<OCILobLocator*>(locator);
  ownLocator_ = true;
  if (descriptorType_ == OCI_DTYPE_LOB) {
    ub4 empty = 0;
    CheckLob(OCIAttrSet(locator_, OCI_DTYPE_LOB, &empty, 0, OCI_ATTR_LOBEMPTY, OciClient().hOCIError));
  }
}

// Fields are cleared before the free call, so even a failing free leaves no locator. The cached
// charset form is reset because it belonged to the old locator.
void TOraLob::FreeLob() {
  if (!locator_) return;
  OCILobLocator* locator = locator_;
  const bool own = ownLocator_;
  locator_ = nullptr;
  charsetForm_ = 0;
  ownLocator_ = false;
  if (own) OCIDescriptorFree(locator, descriptorType_);
}

OCILobLocator* TOraLob::GetOCILobLocator() {
  AllocLob();
  return locator_;
}

OCILobLocator** TOraLob::GetOCILobLocatorPtr() {
  AllocLob();
  return &locator_;
}

// The given locator is held unowned because FreeLob cleared the ownership flag.
void TOraLob::SetOCILobLocator(OCILobLocator* locator) {
  FreeLob();
  locator_ = locator;
}

// Turning caching off is refused while the pieces hold content; turning it on is always allowed.
void TOraLob::SetCached(bool value) {
  if (value == caching_) return;
  if (!value && GetFirstPiece()) RaiseError(SCannotDisableLobCache);
  caching_ = value;
}

void TOraLob::CheckAlloc() {
  if (!locator_) RaiseError(SLobNotAllocated);
}

void TOraLob::CheckSession() {
  if (!svc_) RaiseError(SSvcCtxNotDefined);
}

void TOraLob::CheckInit() {
  if (!IsInit()) RaiseError(SLobNotInited);
}

// Raises without a locator; otherwise asks the library whether the locator is initialised.
bool TOraLob::IsInit() {
  CheckAlloc();
  boolean flag = 0;
  CheckLob(OCILobLocatorIsInit(Environment(), OciClient().hOCIError, locator_, &flag));
  return flag != 0;
}

// Asked once and then cached. 0 means unknown, so a form reported as 0 would be asked again on
// each call.
std::uint8_t TOraLob::GetCharsetForm() {
  if (charsetForm_ == 0) CheckLob(OCILobCharSetForm(Environment(), OciClient().hOCIError, locator_, &charsetForm_));
  return charsetForm_;
}

// An uninitialised locator has length 0. A length of 0 also clears NeedsRead, since there is
// nothing to fetch.
std::uint32_t TOraLob::LengthLob() {
  CheckAlloc();
  CheckSession();
  ub4 length = 0;
  if (IsInit()) CheckLob(OCILobGetLength(svc_, OciClient().hOCIError, locator_, &length));
  if (length == 0) needsRead_ = false;
  return length;
}

namespace {

// Raised when the library reports more bytes for a piece than the buffer it was given.
[[noreturn]] void ReportedTooLong(std::uint32_t amount, std::uint32_t room) {
  RaiseError("The client library reported a LOB piece of " + std::to_string(amount) + " bytes in " +
             std::to_string(room) + " bytes of room");
}

// A piece of a read that takes the value beyond the length the server gave for it: bytes the
// library did not copy would count as read.
[[noreturn]] void ReportedBeyondLength(std::uint32_t amount, std::uint32_t read, std::uint32_t length) {
  RaiseError("The client library reported a LOB piece of " + std::to_string(amount) + " bytes after " +
             std::to_string(read) + " of a LOB of " + std::to_string(length) + " bytes");
}

// Raised when the pieces end before the server's reported length is reached.
[[noreturn]] void ReadShort(std::uint32_t read, std::uint32_t length) {
  RaiseError("The client library gave " + std::to_string(read) + " bytes of a LOB of " + std::to_string(length) +
             " bytes");
}

}  // namespace

// The pieces are cleared first. Example: length 10000 with PieceSize 4096 reads 4096, 4096 and
// 1808 bytes at offsets 1, 4097 and 8193; the short third piece ends the loop, and read equals
// length.
void TOraLob::ReadLob() {
  CheckAlloc();
  CheckSession();
  Clear();
  const std::uint32_t length = IsInit() ? LengthLob() : 0;
  if (length > 0) {
    const std::uint8_t form = GetCharsetForm();
    // A PieceSize of 0 would read nothing, so 1 is the floor.
    const ub4 pieceSize = std::max<std::uint32_t>(PieceSize, 1);
    ub4 offset = 1;  // the server counts from 1
    std::uint32_t read = 0;
    for (;;) {
      // Each piece is allocated before its read and freed on every path that does not keep it, so
      // none is left over.
      da::TPieceHeader* piece = nullptr;
      AllocPiece(piece, pieceSize);
      ub4 amount = pieceSize;
      try {
        CheckLob(OCILobRead(svc_, OciClient().hOCIError, locator_, &amount, offset, PieceData(piece), pieceSize,
                            nullptr, nullptr, 0, form));
      } catch (...) {
        FreePiece(piece);
        throw;
      }
      // An empty piece ends the value; a total still short of length is caught below.
      if (amount == 0) {
        FreePiece(piece);
        break;
      }
      // length - read cannot wrap: every kept piece was checked against the remainder, so read
      // never exceeds length.
      if (amount > pieceSize || amount > length - read) {
        // More than the piece holds, or than the value has left: the value is not what was
        // read, so none of it is kept as read.
        FreePiece(piece);
        Clear();
        if (amount > pieceSize) ReportedTooLong(amount, pieceSize);
        ReportedBeyondLength(amount, read, length);
      }
      piece->Used = amount;
      AppendPiece(piece);
      offset += amount;
      read += amount;
      if (amount != pieceSize) break;  // a short piece is the last
    }
    // Fewer bytes than the reported length leave the pieces cleared before raising.
    if (read != length) {
      Clear();
      ReadShort(read, length);
    }
  }
  // Only a complete read clears NeedsRead and Modified.
  needsRead_ = false;
  modified_ = false;
}

// Needs an initialised locator and a session. Pieces are written in order, each at the offset
// advanced by what the library wrote: pieces of 100 and 50 bytes go to offsets 1 and 101.
void TOraLob::WriteLob() {
  CheckAlloc();
  CheckSession();
  CheckInit();
  const std::uint8_t form = GetCharsetForm();
  // Emptied first, so that a shorter value leaves no tail of the old one.
  CheckLob(OCILobTrim(svc_, OciClient().hOCIError, locator_, 0));
  // The server counts offsets from 1.
  ub4 offset = 1;
  for (da::TPieceHeader* piece = GetFirstPiece(); piece; piece = piece->Next) {
    if (piece->Used == 0) continue;  // an amount of 0 would ask the server for a stream
    ub4 amount = piece->Used;
    CheckLob(OCILobWrite(svc_, OciClient().hOCIError, locator_, &amount, offset, PieceData(piece), piece->Used,
                         OCI_ONE_PIECE, nullptr, nullptr, 0, form));
    offset += amount;
  }
  modified_ = false;
}

// Any previous locator is freed, so the new one is allocated and owned here. The charset form is
// set from the type rather than asked: implicit for BLOB and CLOB, national otherwise.
void TOraLob::CreateTemporary(std::uint8_t lobType) {
  CheckOCI81();
  FreeLob();
  AllocLob();
  CheckLob(OCILobCreateTemporary(svc_, OciClient().hOCIError, locator_, 0, 0, lobType, 0, OCI_DURATION_SESSION));
  charsetForm_ = lobType == OCI_TEMP_BLOB || lobType == OCI_TEMP_CLOB ? SQLCS_IMPLICIT : SQLCS_NCHAR;
}

// Fetches pending server content into the pieces; content already read is left alone.
void TOraLob::CheckValue() {
  if (needsRead_) ReadLob();
}

// Pending content is measured on the server without being read.
std::uint32_t TOraLob::Size() { return needsRead_ ? LengthLob() : TBlob::Size(); }

// Cached mode reads the pieces. In direct mode the position is 0-based and a count of 0 means to
// the end: length 100 read from position 30 gives 70 bytes, and from 100 or beyond returns 0. An
// uninitialised locator reads 0 bytes.
std::uint32_t TOraLob::Read(std::uint32_t position, std::uint32_t count, void* destination) {
  if (caching_) return TBlob::Read(position, count, destination);
  CheckAlloc();
  CheckSession();
  if (!IsInit()) return 0;
  const std::uint8_t form = GetCharsetForm();
  if (count == 0) {  // the whole value from position on
    const std::uint32_t length = LengthLob();
    count = length > position ? length - position : 0;
    if (count == 0) return 0;
  }
  return ReadDirect(position, count, destination, form);
}

// Converts the 0-based position to the server's 1-based offset. A reported amount above count
// raises.
std::uint32_t TOraLob::ReadDirect(std::uint32_t position, std::uint32_t count, void* destination, std::uint8_t form) {
  ub4 amount = count;
  CheckLob(OCILobRead(svc_, OciClient().hOCIError, locator_, &amount, position + 1, destination, count, nullptr,
                      nullptr, 0, form));
  if (amount > count) ReportedTooLong(amount, count);
  return amount;
}

// Switches to cached mode first so that the bytes go into the pieces.
void TOraLob::Write(std::uint32_t position, std::uint32_t count, const void* source) {
  SetCached(true);
  TBlob::Write(position, count, source);
}

void TOraLob::LoadFromStream(da::TStream& stream) {
  SetCached(true);
  TBlob::LoadFromStream(stream);
}

// Cached mode writes the pieces. Direct mode reads piece by piece up to the server's length. An
// empty piece or one beyond the remainder raises, leaving the bytes already written in the stream.
void TOraLob::SaveToStream(da::TStream& stream) {
  if (caching_) return TBlob::SaveToStream(stream);
  CheckAlloc();
  CheckSession();
  if (!IsInit()) return;
  // The locator is checked once; then every piece is one call.
  const std::uint8_t form = GetCharsetForm();
  const std::uint32_t pieceSize = std::max<std::uint32_t>(PieceSize, 1);
  std::vector<char> buffer(pieceSize);
  std::uint32_t position = 0;
  const std::uint32_t length = LengthLob();
  while (position < length) {
    const std::uint32_t n = ReadDirect(position, pieceSize, buffer.data(), form);
    if (n > length - position) ReportedBeyondLength(n, position, length);
    // A server that gives less than the length it reported would otherwise be asked forever.
    if (n == 0) ReadShort(position, length);
    stream.WriteBuffer(buffer.data(), n);
    position += n;
  }
}

// ---- TOraFile ----

TOraFile::TOraFile(OCISvcCtx* svc) : TOraLob(svc, OCI_DTYPE_FILE) {}

// The file is open only around the read. If the read fails, the close is still tried and a
// da::Exception from it is dropped, so the read's error is the one that propagates.
void TOraFile::CheckValue() {
  if (!GetNeedsRead()) return;
  if (!Exists()) {
    // A missing directory or file reads as absent: the empty value stands, and nothing asks the
    // server for the length of a file it does not have.
    SetNeedsRead(false);
    return;
  }
  Open();
  try {
    ReadLob();
  } catch (...) {
    try {
      Close();
    } catch (const da::Exception&) {  // the read's own error is the one to report
    }
    throw;
  }
  Close();
}

// An uninitialised locator opens nothing and raises nothing.
void TOraFile::Open() {
  CheckAlloc();
  CheckSession();
  if (IsInit()) CheckLob(OCILobFileOpen(GetOCISvcCtx(), OciClient().hOCIError, locator_, OCI_FILE_READONLY));
}

void TOraFile::Close() {
  CheckAlloc();
  CheckSession();
  if (IsInit()) CheckLob(OCILobFileClose(GetOCISvcCtx(), OciClient().hOCIError, locator_));
}

// Gives false without asking the server when there is no locator, the locator is not initialised,
// or it names no file. Errors other than the missing-file code raise.
bool TOraFile::Exists() {
  if (!locator_ || !IsInit()) return false;
  CheckSession();
  if (GetFileName().empty()) return false;
  boolean flag = 0;
  const sword status = OCILobFileExists(GetOCISvcCtx(), OciClient().hOCIError, locator_, &flag);
  if (status == OCI_SUCCESS) return flag != 0;
  if (GetOraErrorCode(status, OciClient().hOCIError) == 22285) return false;  // no such directory or file
  CheckLob(status);
  return false;
}

// The directory part of the locator, at most 50 bytes; a longer reported length is capped to 50.
std::string TOraFile::GetFileDir() {
  if (!locator_ || !IsInit()) return {};
  OraText buffer[51];
  ub2 length = 50;
  CheckLob(OCILobFileGetName(Environment(), OciClient().hOCIError, locator_, buffer, &length, nullptr, nullptr));
  return std::string(reinterpret_cast<const char*>(buffer), std::min<ub2>(length, 50));
}

std::string TOraFile::GetFileName() {
  if (!locator_ || !IsInit()) return {};
  OraText buffer[51];
  ub2 length = 50;
  CheckLob(OCILobFileGetName(Environment(), OciClient().hOCIError, locator_, nullptr, nullptr, buffer, &length));
  return std::string(reinterpret_cast<const char*>(buffer), std::min<ub2>(length, 50));
}

}  // namespace ora
