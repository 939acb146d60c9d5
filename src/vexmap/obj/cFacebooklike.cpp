#include "vexmap/obj/cFacebooklike.h"

#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/cFacebook.h"
#include "vexmap/lib/cSettings.h"
#include "vexmap/lib/utility.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

struct FlowState {
  std::shared_ptr<cFacebooklike> object = cClass::createInstance<cFacebooklike>();
  std::weak_ptr<cFacebook> registeredOn;  // the client whose events the flow receives
};

FlowState& state() {
  return runState<FlowState>();
}

// The text of a member of the answer, or nothing when it has none (or not as text).
kiln::Value textOf(const kiln::Value& answer, const char* key) {
  const kiln::Value& v = answer[key];
  return v.isText() && !v.asText().empty() ? v : kiln::Value();
}

// A Graph object's id as the answers give it: letters, digits and "_". Anything else would
// change the path that the like goes to.
bool isGraphId(const kiln::Value& id) {
  if (!id.isText() || id.asText().empty()) return false;
  for (char c : id.asText()) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// The simulator's stand-in for a read: an object that carries `simulated`.
bool isSimulatedAnswer(const kiln::Value& response) {
  return utility::isSimulator() && response.isTable() && response.asTable().has("simulated");
}

kiln::Value simulatedPermissions(bool refused) {
  kiln::Table entry{{"installed", 1}};
  if (!refused) {
    for (const char* permission : {"status_update", "photo_upload", "video_upload", "create_note",
                                   "share_item", "publish_stream", "publish_actions"})
      entry.set(permission, 1);
  }
  return kiln::Table{{"data", kiln::List{kiln::Value(entry)}}};
}

// Whether a permissions list grants publishing. The Graph API answers in one of two forms:
// the old one, a single entry with each granted permission as a member set to 1
// ({"publish_stream": 1}), and the current one, an entry per permission asked for, with its
// `permission` and `status` ({"permission": "publish_stream", "status": "granted"}).
bool grantsPublishing(const kiln::List& entries) {
  const kiln::Value& old = entries.at(0)[cFacebook::publishPermission];
  if (old.isNumber() && old.asNumber() == 1) return true;
  for (const kiln::Value& entry : entries)
    if (entry["permission"] == kiln::Value(cFacebook::publishPermission) &&
        entry["status"] == kiln::Value("granted"))
      return true;
  return false;
}

}  // namespace

const std::shared_ptr<cFacebooklike>& cFacebooklike::get() {
  return state().object;
}

void cFacebooklike::load() {
  auto& s = state();
  const std::shared_ptr<cFacebook>& client = cFacebook::get();
  if (s.registeredOn.lock() == client) return;
  client->addListener(client->loginEventName, cListener(s.object));
  client->addListener(client->requestEventName, cListener(s.object));
  client->addListener(client->errorEventName, cListener(s.object));
  s.registeredOn = client;
}

cMethod cFacebooklike::classMethod(std::string_view name) {
  static const cMethodTable<cFacebooklike> table{{"onFBLogin", &cFacebooklike::onFBLogin},
                                                 {"onFBRequest", &cFacebooklike::onFBRequest},
                                                 {"onFBError", &cFacebooklike::onFBError}};
  return table.bind(*this, name);
}

void cFacebooklike::go(const std::string& text) {
  step = 0;
  comment = text;
  cFacebook::get()->login(AppGlobals::get().Facebook_APP_ID);
}

// --- the answers of cFacebook ---

void cFacebooklike::onFBLogin(const kiln::Table& event) {
  const kiln::Value& phase = event.get("phase");
  if (phase == kiln::Value("login")) {
    cDebug::print(DEBUG__INFO, "login OK");
    prv_nextStep(kiln::Value());
  } else if (phase == kiln::Value("logout")) {
    cDebug::print(DEBUG__INFO, "logout OK");
    prv_send(finishEventName);
  }
}

void cFacebooklike::onFBRequest(const kiln::Table& event) {
  prv_nextStep(event.get("response"));
}

void cFacebooklike::onFBError(const kiln::Table& event) {
  kiln::Table record = event;  // the client's own record, renamed
  record.set("name", errorEventName);
  record.set("step", step);
  // A login the player cancelled or refused is no fault: the screen says so in its own words.
  if (record.get("phase") == kiln::Value("loginCancelled")) record.set("reason", cancelledReason);
  notify(kiln::Value(record));
}

// --- the steps ---

void cFacebooklike::prv_nextStep(const kiln::Value& response) {
  ++step;
  prv_send(stepEventName, kiln::Table{{"step", step}});
  cDebug::print(DEBUG__DEBUG, "Doing step:", step);
  const std::shared_ptr<cFacebook>& client = cFacebook::get();
  try {
    switch (step) {
      case 1: client->request("me/permissions"); break;
      case 2: prv_checkPermissions(response); break;
      case 3: prv_takeProfile(response); break;
      case 4: prv_likeAnswer(response); break;
      case 5: prv_postToWall(); break;
      case 6: prv_likeAnswer(response); break;
      default:
        cDebug::print(DEBUG__INFO, "facebook logout");
        prv_send(successEventName);
        client->logout();
    }
  } catch (const cError&) {
    // A step that could not be sent (the session gone) ends the run: the screen must hear it
    // rather than wait for an answer that never comes.
    prv_fail("error", response);
  }
}

void cFacebooklike::prv_checkPermissions(kiln::Value response) {
  if (isSimulatedAnswer(response)) {
    if (simulatePermissionError) {
      cDebug::print(DEBUG__ERROR, "simulate permissions problem");
    } else {
      cDebug::print(DEBUG__ERROR, "simulate full permissions");
    }
    response = simulatedPermissions(simulatePermissionError);
    cDebug::print(DEBUG__EXTRA_DEBUG, "response set\n", response);
  }
  const kiln::Value& data = response["data"];
  if (!data.isList()) {
    cDebug::print(DEBUG__ERROR, "no data");
    cFacebook::get()->logout();
    prv_fail("error", response);
    return;
  }
  if (!grantsPublishing(data.asList())) {
    cDebug::print(DEBUG__ERROR, "no publish_stream permission");
    cFacebook::get()->logout();
    prv_fail("permission", response);
    return;
  }
  cFacebook::get()->request("me");
}

void cFacebooklike::prv_takeProfile(const kiln::Value& response) {
  const AppGlobals& globals = AppGlobals::get();
  std::string user;
  if (isSimulatedAnswer(response)) {
    cSettings::set(globals.Facebook_NAME_KEY, simulatedName);
    user = simulatedUser;
  } else {
    kiln::Value username = textOf(response, "username");
    kiln::Value name = textOf(response, "name");
    cSettings::set(globals.Facebook_USER_KEY, username);
    cSettings::set(globals.Facebook_NAME_KEY, name);
    cSettings::set(globals.Facebook_LINK_KEY, textOf(response, "link"));
    // Profiles may carry no user name: the name shown on the profile stands in for it.
    user = username.asText(name.asText(nobodyName));
  }
  try {
    cSettings::commit();
  } catch (const cError& e) {
    // The details stay in memory (the next commit writes them along): the post goes on.
    cDebug::print(DEBUG__ERROR, "cFacebooklike: user details not saved: ", e.what());
  }
  cFacebook::get()->comment(globals.Facebook_STORYID, user + " wrote: " + comment);
}

void cFacebooklike::prv_postToWall() {
  const AppGlobals& globals = AppGlobals::get();
  std::string name = cSettings::get(globals.Facebook_NAME_KEY).asText();
  if (name.empty()) name = nobodyName;
  kiln::Table params{{"message", wallMessage},
                     {"link", globals.Facebook_PAGE_URL},
                     {"name", wallName},
                     {"description", name + descriptionTail},
                     {"caption", name + captionTail}};
  if (!globals.Facebook_PICTURE_URL.empty()) {
    params.set("picture", globals.Facebook_PICTURE_URL);
  } else {
    cDebug::print(DEBUG__WARN, "cFacebooklike: no Facebook_PICTURE_URL: wall post without picture");
  }
  const std::shared_ptr<cFacebook>& client = cFacebook::get();
  client->simulate_error = simulateError;
  client->postToWall(params);
}

void cFacebooklike::prv_likeAnswer(const kiln::Value& response) {
  const kiln::Value& id = response["id"];
  if (!isGraphId(id)) {
    cDebug::print(DEBUG__ERROR, "cFacebooklike: the answer names nothing to like: ", id);
    prv_fail("error", response);
    return;
  }
  cFacebook::get()->like(id.asText());
}

void cFacebooklike::prv_fail(const std::string& reason, const kiln::Value& response) {
  kiln::Table fields{{"step", step}, {"reason", reason}};
  if (!response.isNil()) fields.set("response", response);
  prv_send(errorEventName, fields);
}

void cFacebooklike::prv_send(const std::string& name, kiln::Table fields) {
  fields.set("name", name);
  notify(kiln::Value(fields));
}

}  // namespace vexmap
