/*
 * Converts both ways through nlohmann's tree. parseJson builds the whole tree under a depth limit
 * and only then has fromJson copy it into Values; toJson builds a tree with toJsonTree and dumps
 * it. Both copying functions call themselves once for each level of nesting.
 */
#include "kiln/core/json.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace kiln {
namespace {

using nlohmann::json;

// Depth limit for decoding: deeper input is refused rather than risking the stack.
constexpr int kMaxDepth = 200;

Value fromJson(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return Value();
    case json::value_t::boolean: return Value(j.get<bool>());
    case json::value_t::number_integer: return Value(static_cast<double>(j.get<std::int64_t>()));
    // A double holds every integer only up to 2^53, so 9007199254740993 reads as 9007199254740992.
    case json::value_t::number_unsigned: return Value(static_cast<double>(j.get<std::uint64_t>()));
    case json::value_t::number_float: return Value(j.get<double>());
    case json::value_t::string: return Value(j.get<std::string>());
    case json::value_t::array: {
      List list;
      for (const auto& item : j) list.push(fromJson(item));
      return Value(list);
    }
    case json::value_t::object: {
      Table table;
      for (const auto& [k, item] : j.items()) table.set(k, fromJson(item));
      return Value(table);
    }
    default: return Value();
  }
}

json toJsonTree(const Value& v) {
  switch (v.kind()) {
    case Kind::Nil:
    case Kind::Object: return nullptr;
    case Kind::Boolean: return v.asBool();
    case Kind::Number: {
      double n = v.asNumber();
      if (!std::isfinite(n)) return nullptr;
      // The bound lies just under 2^53, so the cast is exact: 3.0 is written as 3, while 1e16
      // stays a double.
      if (n == std::floor(n) && std::fabs(n) < 9e15) return static_cast<std::int64_t>(n);
      return n;
    }
    case Kind::Text: return v.asText();
    case Kind::List: {
      json arr = json::array();
      for (const auto& item : v.asList()) arr.push_back(toJsonTree(item));
      return arr;
    }
    case Kind::Table: {
      json obj = json::object();
      for (const auto& [k, item] : v.asTable()) obj[k] = toJsonTree(item);
      return obj;
    }
  }
  return nullptr;
}

}  // namespace

JsonResult parseJson(std::string_view text) {
  bool tooDeep = false;
  // The parser counts the outermost array or object as depth 0.
  json::parser_callback_t limit = [&](int d, json::parse_event_t event, json&) {
    // Depths 0 to 199 pass, so 200 nested arrays are read and a 201st sets the flag.
    if (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start)
      if (d >= kMaxDepth) tooDeep = true;
    return !tooDeep;
  };
  try {
    json j = json::parse(text.begin(), text.end(), limit);
    // Answering false from the callback only discards values and raises no error, so the flag must
    // be checked before the tree is used.
    if (tooDeep) return {std::nullopt, "nesting deeper than " + std::to_string(kMaxDepth)};
    return {fromJson(j), {}};
  } catch (const json::exception& e) {
    return {std::nullopt, e.what()};
  }
}

std::string toJson(const Value& v, int indent) {
  // Bytes that are not valid UTF-8 are written as U+FFFD; the default handler would throw.
  return toJsonTree(v).dump(indent, ' ', false, json::error_handler_t::replace);
}

}  // namespace kiln
