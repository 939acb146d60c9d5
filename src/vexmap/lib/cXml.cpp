/*
 * Parses a reply into a shared pugixml document, then finds elements and attributes in it by name
 * without regard to case. Element and attribute searches share one name comparison. Nodes are only
 * handles into the document, so a caller must keep the document while using what a search
 * returned.
 */
#include "vexmap/lib/cXml.h"

#include <vector>

#include "vexmap/lib/cDebug.h"

namespace vexmap {
namespace {

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The type test also rejects an empty node, so a search may start from one.
bool isNamed(pugi::xml_node node, std::string_view name) {
  return node.type() == pugi::node_element && cXml::sameName(node.name(), name);
}

}  // namespace

bool cXml::sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

cXml::Document cXml::parse(std::string_view text, std::string* error) {
  auto document = std::make_shared<pugi::xml_document>();
  // load_buffer works on its own copy, so the caller's text need not outlive the call.
  pugi::xml_parse_result result = document->load_buffer(text.data(), text.size());
  if (result) return document;
  if (error)
    *error = std::string(result.description()) + " at offset " + std::to_string(result.offset);
  return nullptr;
}

pugi::xml_node cXml::findNode(std::string_view name, pugi::xml_node start, bool recursive,
                              bool required) {
  if (isNamed(start, name)) return start;
  if (recursive && start) {
    // Depth first without recursion: a reply nested thousands deep must not exhaust the stack.
    std::vector<pugi::xml_node> pending;
    // Children go on last to first because the vector is popped from its end: for children b and
    // c, c is pushed, then b, and b is visited first.
    for (pugi::xml_node child = start.last_child(); child; child = child.previous_sibling())
      pending.push_back(child);
    while (!pending.empty()) {
      pugi::xml_node node = pending.back();
      pending.pop_back();
      if (isNamed(node, name)) return node;
      for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
        pending.push_back(child);
    }
  }
  if (required) cDebug::throw_("cXml:findNode -- required node not found: ", std::string(name));
  cDebug::print(DEBUG__INFO, "cXml:findNode -- no node found named: ", std::string(name));
  return {};
}

std::optional<std::string> cXml::getNodeAttr(std::string_view name, pugi::xml_node node) {
  cDebug::print(DEBUG__INFO, "cXml:getNodeAttr -- looking for attribute: ", std::string(name));
  // An empty node has no attributes, so it ends as a name not found.
  for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute())
    if (sameName(attr.name(), name)) return std::string(attr.value());
  cDebug::print(DEBUG__INFO, "cXml:getNodeAttr -- no attribute found named: ", std::string(name));
  return std::nullopt;
}

// Takes the first text or CDATA piece directly under the node: content "a", a child element, then
// "c" gives "a".
std::string cXml::text(pugi::xml_node node) {
  return node.text().get();
}

}  // namespace vexmap
