// Dynamic records shared by reference: the engine's event records, decoded JSON and settings.
//
// A Value is nil, a boolean, a number, a text, a list, a table or a handle to an Object.
// Lists and tables are handles: copying a Value that holds one shares it, so a listener that
// changes a record changes the sender's own record.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "kiln/core/object.h"

namespace kiln {

class Value;

// A shared, growable list of values (positions count from 0 in C++; callers that number
// from 1 convert at their edge).
class List {
 public:
  List();
  List(std::initializer_list<Value> items);

  std::size_t size() const;
  bool empty() const;
  const Value& at(std::size_t index) const;  // nil past the end
  void push(Value v);
  void set(std::size_t index, Value v);  // grows the list with nils when needed
  void clear();
  std::vector<Value>::const_iterator begin() const;
  std::vector<Value>::const_iterator end() const;
  bool sameAs(const List& other) const;

 private:
  std::shared_ptr<std::vector<Value>> items_;
};

// A shared record from text keys to values, kept in key order. Setting a key to nil removes it.
class Table {
 public:
  using Map = std::map<std::string, Value, std::less<>>;

  Table();
  Table(std::initializer_list<std::pair<const std::string, Value>> members);

  const Value& get(std::string_view key) const;  // nil when absent
  bool has(std::string_view key) const;
  void set(std::string key, Value v);
  void erase(std::string_view key);
  std::size_t size() const;
  bool empty() const;
  // Members in key order. (Templates so that Value is complete where they are used.)
  template <class Self = Table>
  auto begin() const {
    return static_cast<const Self*>(this)->members_->cbegin();
  }
  template <class Self = Table>
  auto end() const {
    return static_cast<const Self*>(this)->members_->cend();
  }
  bool sameAs(const Table& other) const;

 private:
  std::shared_ptr<Map> members_;
};

enum class Kind { Nil, Boolean, Number, Text, List, Table, Object };

const char* kindName(Kind k);

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(double n) : v_(n) {}
  Value(int n) : v_(static_cast<double>(n)) {}
  Value(long n) : v_(static_cast<double>(n)) {}
  Value(long long n) : v_(static_cast<double>(n)) {}
  Value(unsigned n) : v_(static_cast<double>(n)) {}
  Value(unsigned long n) : v_(static_cast<double>(n)) {}
  Value(unsigned long long n) : v_(static_cast<double>(n)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(List l) : v_(std::move(l)) {}
  Value(Table t) : v_(std::move(t)) {}
  Value(std::shared_ptr<Object> o) : v_(std::move(o)) {}
  template <class T>
  requires std::is_base_of_v<Object, T> Value(std::shared_ptr<T> o)
      : v_(std::static_pointer_cast<Object>(std::move(o))) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNil() const { return kind() == Kind::Nil; }
  bool isBool() const { return kind() == Kind::Boolean; }
  bool isNumber() const { return kind() == Kind::Number; }
  bool isText() const { return kind() == Kind::Text; }
  bool isList() const { return kind() == Kind::List; }
  bool isTable() const { return kind() == Kind::Table; }
  bool isObject() const { return kind() == Kind::Object; }

  // Truth as dynamic languages have it: nil and false are false, everything else true.
  bool truthy() const;

  // Typed reads with a fallback for any other kind.
  bool asBool(bool fallback = false) const;
  double asNumber(double fallback = 0) const;
  std::string asText(std::string fallback = {}) const;
  List asList() const;    // a fresh empty list for any other kind
  Table asTable() const;  // a fresh empty table for any other kind
  std::shared_ptr<Object> asObject() const;
  template <class T>
  std::shared_ptr<T> as() const {
    return std::dynamic_pointer_cast<T>(asObject());
  }

  // Member of a table (nil for any other kind or a missing key).
  const Value& operator[](std::string_view key) const;

  // Equality: by value for nil, booleans, numbers and texts; by identity for the rest.
  bool operator==(const Value& other) const;

  // A short readable form, for logs and messages.
  std::string describe() const;

 private:
  std::variant<std::monostate, bool, double, std::string, List, Table, std::shared_ptr<Object>> v_;
};

const Value& nilValue();

// Formats a number as the engine shows numbers: whole numbers without a fraction.
std::string formatNumber(double n);

}  // namespace kiln
