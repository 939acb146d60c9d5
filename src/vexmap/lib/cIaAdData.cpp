/*
 * Fills an advert record from three elements looked up from the reply's root: a missing element
 * leaves its fields at their defaults, while malformed XML gives no record at all.
 */
#include "vexmap/lib/cIaAdData.h"

#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cXml.h"

namespace vexmap {

std::optional<cIaAdData> cIaAdData::fromReply(std::string_view body) {
  std::string error;
  cXml::Document document = cXml::parse(body, &error);
  if (!document) {
    cDebug::print(DEBUG__WARN, "advert reply is not well-formed XML: ", error);
    return std::nullopt;
  }
  pugi::xml_node root = document->document_element();
  cIaAdData ad = create();
  pugi::xml_node url = cXml::findNode("tns:Url", root, true, false);
  pugi::xml_node image = cXml::findNode("tns:Image", root, true, false);
  ad.hasAdvert = url && image;
  if (url) ad.clickUrl = cXml::text(url);
  if (image) ad.imageUrl = cXml::text(image);
  // Without an ID, hasClient is still set and CID stays empty, which makes prv_keepClientId
  // overwrite the stored id.
  if (pugi::xml_node client = cXml::findNode("tns:Client", root, true, false)) {
    ad.hasClient = true;
    ad.CID = cXml::getNodeAttr("ID", client);
  }
  return ad;
}

}  // namespace vexmap
