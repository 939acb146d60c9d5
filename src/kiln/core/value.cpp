/*
 * Implements the dynamic values and the two containers they nest in. List and Table each hold a
 * shared pointer that their constructors always fill, so copies of a handle see one another's
 * changes. Reads that miss, by position, key or kind, give nil or a fallback instead of failing.
 * Nil is also how a table member is removed, so a table built through these methods stores no nil.
 */
#include "kiln/core/value.h"

#include <cmath>
#include <sstream>

namespace kiln {

const Value& nilValue() {
  // One nil lives for the whole program, so the lookups can return a reference even when they find
  // nothing.
  static const Value nil;
  return nil;
}

// ---- List ----

List::List() : items_(std::make_shared<std::vector<Value>>()) {}
List::List(std::initializer_list<Value> items)
    : items_(std::make_shared<std::vector<Value>>(items)) {}

std::size_t List::size() const {
  return items_->size();
}
bool List::empty() const {
  return items_->empty();
}
// The reference points into the shared vector: a push or a growing set through any handle to this
// list can leave it dangling, so copy the Value first.
const Value& List::at(std::size_t index) const {
  return index < items_->size() ? (*items_)[index] : nilValue();
}
void List::push(Value v) {
  items_->push_back(std::move(v));
}
void List::set(std::size_t index, Value v) {
  // Setting position 3 of a one-item list makes its size 4, with nil at 1 and 2. `v` is the
  // method's own copy, so moving the storage here cannot disturb it.
  if (index >= items_->size()) items_->resize(index + 1);
  (*items_)[index] = std::move(v);
}
bool List::sameAs(const List& other) const {
  return items_.get() == other.items_.get();
}
void List::clear() {
  items_->clear();
}
std::vector<Value>::const_iterator List::begin() const {
  return items_->begin();
}
std::vector<Value>::const_iterator List::end() const {
  return items_->end();
}

// ---- Table ----

Table::Table() : members_(std::make_shared<Map>()) {}
Table::Table(std::initializer_list<std::pair<const std::string, Value>> members)
    : members_(std::make_shared<Map>()) {
  // Going through set() drops nil members, and the last of two equal keys wins.
  for (const auto& [k, v] : members) set(k, v);
}

const Value& Table::get(std::string_view key) const {
  // The map's std::less<> compares a string_view directly, so a lookup builds no temporary string.
  auto it = members_->find(key);
  return it == members_->end() ? nilValue() : it->second;
}
bool Table::has(std::string_view key) const {
  return members_->find(key) != members_->end();
}
void Table::set(std::string key, Value v) {
  if (v.isNil()) {
    erase(key);
    return;
  }
  (*members_)[std::move(key)] = std::move(v);
}
void Table::erase(std::string_view key) {
  auto it = members_->find(key);
  if (it != members_->end()) members_->erase(it);
}
bool Table::sameAs(const Table& other) const {
  return members_.get() == other.members_.get();
}
std::size_t Table::size() const {
  return members_->size();
}
bool Table::empty() const {
  return members_->empty();
}

// ---- Value ----

const char* kindName(Kind k) {
  switch (k) {
    case Kind::Nil: return "nil";
    case Kind::Boolean: return "boolean";
    case Kind::Number: return "number";
    case Kind::Text: return "text";
    case Kind::List: return "list";
    case Kind::Table: return "table";
    case Kind::Object: return "object";
  }
  return "?";
}

bool Value::truthy() const {
  if (isNil()) return false;
  if (isBool()) return std::get<bool>(v_);
  // Zero, the empty text and empty containers all count as true.
  return true;
}

bool Value::asBool(bool fallback) const {
  return isBool() ? std::get<bool>(v_) : fallback;
}
double Value::asNumber(double fallback) const {
  return isNumber() ? std::get<double>(v_) : fallback;
}
std::string Value::asText(std::string fallback) const {
  return isText() ? std::get<std::string>(v_) : fallback;
}
List Value::asList() const {
  // Changes made to the fallback list go nowhere: it is not connected to this Value.
  return isList() ? std::get<List>(v_) : List();
}
Table Value::asTable() const {
  return isTable() ? std::get<Table>(v_) : Table();
}
std::shared_ptr<Object> Value::asObject() const {
  return isObject() ? std::get<std::shared_ptr<Object>>(v_) : nullptr;
}

const Value& Value::operator[](std::string_view key) const {
  return isTable() ? std::get<Table>(v_).get(key) : nilValue();
}

bool Value::operator==(const Value& other) const {
  // No conversion between kinds: the number 1 does not equal true or the text "1".
  if (kind() != other.kind()) return false;
  switch (kind()) {
    case Kind::Nil: return true;
    case Kind::Boolean: return std::get<bool>(v_) == std::get<bool>(other.v_);
    case Kind::Number: return std::get<double>(v_) == std::get<double>(other.v_);
    case Kind::Text: return std::get<std::string>(v_) == std::get<std::string>(other.v_);
    // Comparing identity keeps this cheap and lets it end even when a list contains itself; two
    // separate lists with equal items are unequal.
    case Kind::List: return std::get<List>(v_).sameAs(std::get<List>(other.v_));
    case Kind::Table: return std::get<Table>(v_).sameAs(std::get<Table>(other.v_));
    case Kind::Object: return asObject() == other.asObject();
  }
  return false;
}

std::string formatNumber(double n) {
  // The bound keeps the cast within the range of long long, and the finite test keeps infinity out
  // of it, since infinity equals its own floor. So 3.0 gives "3", while 1e15 goes to the stream
  // and gives "1e+15".
  if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 1e15) {
    return std::to_string(static_cast<long long>(n));
  }
  std::ostringstream out;
  // Fourteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
  out.precision(14);
  out << n;
  return out.str();
}

std::string Value::describe() const {
  switch (kind()) {
    case Kind::Nil: return "nil";
    case Kind::Boolean: return std::get<bool>(v_) ? "true" : "false";
    case Kind::Number: return formatNumber(std::get<double>(v_));
    case Kind::Text: return std::get<std::string>(v_);
    // Containers show only their size, so a record that refers to itself cannot recurse here.
    case Kind::List: return "list(" + std::to_string(std::get<List>(v_).size()) + ")";
    case Kind::Table: return "table(" + std::to_string(std::get<Table>(v_).size()) + ")";
    case Kind::Object: return asObject() ? "object" : "nil object";
  }
  return "?";
}

}  // namespace kiln
