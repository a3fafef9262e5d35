/*
 * Keeps an ordered list of text lines, each paired with an object pointer that may be null. When
 * ownsObjects_ is set, the list deletes an object on removal or replacement, and also deletes one
 * handed to a rejected insert or put. Changes to lines or text call Changed, which stamps the list
 * from a process-wide counter, so stamp_ differs after each such change. Bad indices are ignored,
 * or return an empty string, null or -1. Name/value lookups treat the text before the first "=" as
 * the name and compare it through SameName.
 */
#include "foundation/objects/OlvStringList.h"

#include <algorithm>
#include <atomic>

#include "foundation/objects/OlvClipboard.h"

namespace olv {

namespace {
// Strings returns a reference, so the out-of-range result must outlive every caller; a
// namespace-scope constant does.
const std::string kEmpty;
}  // namespace

TStringList::~TStringList() { Clear(); }

void TStringList::Changed() {
  static std::atomic<std::uint64_t> lastStamp{0};
  // Relaxed ordering is enough because only distinct values matter; the first call yields 1.
  stamp_ = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

const std::string& TStringList::Strings(int index) const {
  if (index < 0 || index >= Count()) return kEmpty;
  return items_[static_cast<size_t>(index)].text;
}

TBaseObject* TStringList::Objects(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].obj;
}

int TStringList::AddObject(std::string text, TBaseObject* obj) {
  items_.push_back(Line{std::move(text), obj});
  Changed();
  return Count() - 1;
}

void TStringList::Put(int index, std::string text) {
  if (index < 0 || index >= Count()) return;
  items_[static_cast<size_t>(index)].text = std::move(text);
  Changed();
}

void TStringList::PutObject(int index, TBaseObject* obj) {
  if (index < 0 || index >= Count()) {
    if (ownsObjects_) delete obj;
    return;
  }
  // A reference, so the replacement is written into the vector element itself.
  TBaseObject*& slot = items_[static_cast<size_t>(index)].obj;
  // Re-putting the same pointer returns early; otherwise an owning list would delete the object it
  // keeps.
  if (slot == obj) return;
  if (ownsObjects_) delete slot;
  slot = obj;
}

TBaseObject* TStringList::ExtractObject(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  TBaseObject* obj = items_[static_cast<size_t>(index)].obj;
  // Nulling the slot detaches the object, so a later Delete or Clear will not delete what the
  // caller now holds.
  items_[static_cast<size_t>(index)].obj = nullptr;
  return obj;
}

void TStringList::InsertObject(int index, std::string text, TBaseObject* obj) {
  // index == Count() is accepted and appends.
  if (index < 0 || index > Count()) {
    if (ownsObjects_) delete obj;
    return;
  }
  items_.insert(items_.begin() + index, Line{std::move(text), obj});
  Changed();
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // The object is read before the erase and deleted only after its line is gone.
  TBaseObject* obj = items_[static_cast<size_t>(index)].obj;
  items_.erase(items_.begin() + index);
  Changed();
  if (ownsObjects_) delete obj;
}

void TStringList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex || curIndex < 0 || curIndex >= Count() || newIndex < 0 || newIndex >= Count())
    return;
  // newIndex counts in the shortened list: Move(0, 2) on [a, b, c] gives [b, c, a].
  Line line = std::move(items_[static_cast<size_t>(curIndex)]);
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, std::move(line));
  Changed();
}

void TStringList::Clear() {
  if (ownsObjects_) {
    // Objects go from last to first, each slot nulled before its delete.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
      TBaseObject* obj = it->obj;
      it->obj = nullptr;
      delete obj;
    }
  }
  items_.clear();
  Changed();
}

int TStringList::IndexOf(std::string_view text) const {
  for (int i = 0; i < Count(); ++i) {
    if (SameName(items_[static_cast<size_t>(i)].text, text)) return i;
  }
  return -1;
}

int TStringList::IndexOfObject(const TBaseObject* obj) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[static_cast<size_t>(i)].obj == obj) return i;
  }
  return -1;
}

void TStringList::AssignStrings(const TStringList& src) {
  if (&src == this) return;
  Clear();
  items_.reserve(src.items_.size());
  // Only texts are copied; objects become null, so no pointer of src is shared.
  for (const auto& l : src.items_) items_.push_back(Line{l.text, nullptr});
  Changed();
}

void TStringList::AddStrings(const TStringList& src) {
  // A snapshot, so that a list can append itself.
  const std::vector<Line> lines = src.items_;
  Changed();  // first: a clone that raises may leave some lines appended
  items_.reserve(items_.size() + lines.size());
  for (const auto& l : lines) {
    // An owning list clones each object so both lists hold their own; a non-owning one shares the
    // pointer.
    if (l.obj && ownsObjects_) {
      std::unique_ptr<TBaseObject> copy = l.obj->Clone();
      items_.push_back(Line{l.text, copy.release()});
    } else {
      items_.push_back(Line{l.text, l.obj});
    }
  }
}

void TStringList::Assign(const TStringList& src) {
  if (&src == this) return;
  Clear();
  // Unlike AssignStrings, objects are kept, as clones when this list owns them.
  AddStrings(src);
}

void TStringList::SetText(std::string_view text) {
  Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      Add(std::string(text.substr(start)));
      break;
    }
    Add(std::string(text.substr(start, end - start)));
    // "\r\n" is one break, a lone "\r" or "\n" one each: "a\r\nb\n\nc" gives a, b, "", c, and a
    // trailing break adds no empty line.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
}

std::string TStringList::Names(int index) const {
  const std::string& line = Strings(index);
  // Without "=" find gives npos, so the whole line is the name.
  return line.substr(0, line.find('='));
}

int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& line = items_[static_cast<size_t>(i)].text;
    const size_t eq = line.find('=');
    if (SameName(std::string_view(line).substr(0, eq == std::string::npos ? line.size() : eq), name)) return i;
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  const int i = IndexOfName(name);
  if (i < 0) return {};
  const std::string& line = items_[static_cast<size_t>(i)].text;
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
  const int i = IndexOfName(name);
  // An empty value removes the entry instead of storing "name=".
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  // The stored name takes the spelling given here, not the old one.
  std::string line = std::string(name) + "=" + std::string(value);
  if (i >= 0) {
    items_[static_cast<size_t>(i)].text = std::move(line);
    Changed();
  } else {
    Add(std::move(line));
  }
}

void OlvStringList::AssignFromClipboard() { SetText(OlvClipboard().AsText()); }

void OlvStringList::AssignToClipboard() const { OlvClipboard().SetAsText(Text()); }

// Each line, the last included, ends in '\n', so one empty line gives "\n", which SetText reads
// back as one empty line.
std::string TStringList::Text() const {
  std::string out;
  for (const auto& l : items_) {
    out += l.text;
    out += '\n';
  }
  return out;
}

}  // namespace olv
