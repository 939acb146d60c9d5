// cXml: the XML reader of server replies, on pugixml. Element names keep their prefixes as
// written ("tns:Url"); no namespace processing, no external entities. Names are compared
// without regard to case in both searches.
#pragma once

#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace vexmap {

class cXml {
 public:
  // A parsed document; its nodes live as long as it does.
  using Document = std::shared_ptr<pugi::xml_document>;

  // Parses `text`; null when it is not well-formed, with `error` saying what and where.
  static Document parse(std::string_view text, std::string* error = nullptr);

  // The first element named `name` (any case): `start` itself, then, when `recursive`, its
  // descendants depth first in document order. None found: a throw when `required`, else an
  // INFO line naming the element and an empty node.
  static pugi::xml_node findNode(std::string_view name, pugi::xml_node start, bool recursive,
                                 bool required);
  // The value of the first attribute of `node` named `name` (any case); none (an INFO line).
  static std::optional<std::string> getNodeAttr(std::string_view name, pugi::xml_node node);
  // The element's text content, entities decoded; "" when it has none.
  static std::string text(pugi::xml_node node);

  static bool sameName(std::string_view a, std::string_view b);
};

}  // namespace vexmap
