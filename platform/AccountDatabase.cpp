/*
 * Reads passwd and group entries with getpwuid_r and getgrgid_r, enlarging the caller's buffer
 * while the call reports it too small.
 */
#include "platform/AccountDatabase.h"

#include <cerrno>

namespace plat {

namespace {

template <class Entry, class Lookup>
bool Find(Entry& entry, std::vector<char>& buffer, Lookup lookup) {
  buffer.resize(16384);
  Entry* found = nullptr;
  int error;
  // Starting at 16384 bytes, the buffer doubles on ERANGE up to 1048576. An ERANGE at that size,
  // another error or no entry gives false.
  while ((error = lookup(&entry, buffer.data(), buffer.size(), &found)) == ERANGE && buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  return error == 0 && found;
}

}  // namespace

bool FindUser(uid_t uid, passwd& entry, std::vector<char>& buffer) {
  return Find(entry, buffer, [uid](passwd* e, char* b, size_t n, passwd** r) { return ::getpwuid_r(uid, e, b, n, r); });
}

bool FindGroup(gid_t gid, group& entry, std::vector<char>& buffer) {
  return Find(entry, buffer, [gid](group* e, char* b, size_t n, group** r) { return ::getgrgid_r(gid, e, b, n, r); });
}

}  // namespace plat
