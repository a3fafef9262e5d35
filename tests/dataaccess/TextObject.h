#pragma once
// An object value for the tests of object columns: it answers from a list of attribute paths and
// their texts (any other path is NULL) and keeps what is written, in the order first written.
// A shared object like every TDBObject: released, never deleted.
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataaccess/DBObject.h"

namespace da::testing {

class TextObject : public TDBObject {
 public:
  std::vector<std::pair<std::string, std::string>> Values;
  void GetAttributeValue(std::string_view path, void* destination, bool& isBlank) override {
    for (const auto& [k, v] : Values)
      if (k == path) {
        isBlank = false;
        if (destination) std::strcpy(static_cast<char*>(destination), v.c_str());
        return;
      }
    isBlank = true;
  }
  void SetAttributeValue(std::string_view path, const void* source) override {
    for (auto& [k, v] : Values)
      if (k == path) {
        v = source ? static_cast<const char*>(source) : "";
        return;
      }
    Values.emplace_back(std::string(path), source ? static_cast<const char*>(source) : "");
  }
};

}  // namespace da::testing
