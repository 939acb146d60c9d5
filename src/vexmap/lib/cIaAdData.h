// cIaAdData: one advert as the advert server describes it, and the reading of its reply.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexmap {

class cIaAdData {
 public:
  std::string clickUrl;  // where a tap on the advert leads: the text of "tns:Url"
  std::string imageUrl;  // the advert's picture: the text of "tns:Image"
  // The client id: the "ID" attribute of "tns:Client". Absent with no such attribute.
  std::optional<std::string> CID;
  bool hasClient = false;  // the reply had a "tns:Client" element (with or without its ID)
  bool hasAdvert = false;  // both "tns:Url" and "tns:Image" were there

  // A record with every field absent.
  static cIaAdData create() { return {}; }

  // Reads a reply body; nothing (logged) when it is not well-formed XML. A reply without
  // "tns:Url" or "tns:Image" is read, with hasAdvert false: its client id still counts.
  static std::optional<cIaAdData> fromReply(std::string_view body);
};

}  // namespace vexmap
