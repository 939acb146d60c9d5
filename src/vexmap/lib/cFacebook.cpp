/*
 * Runs each client operation down one of two paths: on the simulator a record is made here and put
 * on a timer, on a device the call goes to the engine's Facebook service with this client's
 * listener. Both paths end in onFBEvent, which sorts records by `type` into session and request
 * answers, and prv_send then notifies the listeners. `loggedIn` changes when a session record
 * arrives, not when login or logout is called, so a post must wait for the login event.
 */
#include "vexmap/lib/cFacebook.h"

#include <random>

#include "kiln/core/json.h"
#include "kiln/engine.h"
#include "kiln/services/services.h"
#include "vexmap/lib/cClass.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

// Creating the holder creates the client, owned by a shared_ptr from the start; the weak_from_this
// calls in prv_simulate and prv_listener depend on that ownership.
struct FacebookInstance {
  std::shared_ptr<cFacebook> object = cClass::createInstance<cFacebook>();
};

std::shared_ptr<cFacebook>& instance() {
  return runState<FacebookInstance>().object;
}

// The record as JSON text for the log, without the access token.
std::string withoutToken(const kiln::Table& event) {
  // The filtered table is for the log alone; the record that goes on to the listeners still has
  // its token.
  kiln::Table shown;
  for (const auto& [key, value] : event)
    if (key != "token") shown.set(key, value);
  return kiln::toJson(kiln::Value(shown));
}

// Without AppGlobals the answer is empty text, so load still calls configure, with both values
// empty.
std::string configText(const char* key) {
  if (!AppGlobals::exists()) return {};
  return AppGlobals::get().config.get(key).asText();
}

}  // namespace

const std::shared_ptr<cFacebook>& cFacebook::get() {
  return instance();
}

void cFacebook::load() {
  if (utility::isSimulator()) return;
  kiln::Services::current().facebook().configure(
      {.graphBaseUrl = configText(graphBaseUrlKey), .clientToken = configText(clientTokenKey)});
}

cMethod cFacebook::classMethod(std::string_view name) {
  // The table is built on the first call and shared by later ones; bind ties the entry found to
  // this object.
  static const cMethodTable<cFacebook> table{{"onFBEvent", &cFacebook::onFBEvent}};
  return table.bind(*this, name);
}

// --- operations ---

void cFacebook::login(const std::string& appId) {
  if (utility::isSimulator()) {
    cDebug::print(DEBUG__WARN, "cFacebook simulating login");
    // The record takes the same road as a real one, so `loggedIn` is still false when login
    // returns and turns true once the timer has fired.
    prv_simulate(kiln::Table{{"type", "session"},
                             {"phase", "login"},
                             {"token", simulatedToken},
                             {"expiration", "test"}});
    return;
  }
  cDebug::print(DEBUG__DEBUG, "attempt login requesting publish_stream");
  prv_serviceLogin(appId);
}

void cFacebook::logout() {
  // What counts is the last session record handled: while a login is still waiting for its answer,
  // this returns without asking for anything.
  if (!loggedIn) {
    cDebug::print(DEBUG__DEBUG, "not logged in");
    return;
  }
  if (utility::isSimulator()) {
    cDebug::print(DEBUG__WARN, "cFacebook simulating logout");
    prv_simulate(kiln::Table{{"type", "session"}, {"phase", "logout"}});
    return;
  }
  cDebug::print(DEBUG__DEBUG, "cFacebook making fb logout request");
  prv_serviceLogout();
}

void cFacebook::request(const std::string& path) {
  cDebug::print(DEBUG__DEBUG, "cFacebook request ", path);
  if (utility::isSimulator()) {
    cDebug::print(DEBUG__WARN, "cFacebook simulating request");
    // The answer is chosen now, not when the timer fires, so the one-shot flags are used up by
    // this call. It is passed as JSON text, which makes prv_onRequest decode it as it would a text
    // answer on a device.
    kiln::Table error{{"error", kiln::Table{{"message", "simulated error"}}}};
    prv_simulate(kiln::Table{{"type", "request"},
                             {"response", prv_simulatedResponse(error, {{"simulated", 1}})}});
    return;
  }
  prv_serviceRequest(path, "GET", {});
}

void cFacebook::post(const std::string& path, const std::optional<kiln::Table>& params) {
  // The check comes before anything is sent and before a simulated answer is drawn, so a refused
  // post uses up no one-shot flag.
  if (!loggedIn) cDebug::throw_("cFacebook - not logged in");
  cDebug::print(DEBUG__DEBUG, "cFacebook post request  ", path);
  kiln::Table values;
  if (params) {
    values = *params;
  } else {
    cDebug::print(DEBUG__WARN, "cFacebook post no params provided");
  }
  cDebug::print(DEBUG__EXTRA_DEBUG, "cFacebook post params: ", kiln::toJson(kiln::Value(values)));
  if (utility::isSimulator()) {
    cDebug::print(DEBUG__WARN, "cFacebook simulating post");
    kiln::Table error{{"error", kiln::Table{{"message", "(#506) Duplicate status message"},
                                            {"type", "OAuthException"},
                                            {"code", 506}}}};
    kiln::Table plain{{"id", "test"}, {"simulated", 1}};
    prv_simulate(
        kiln::Table{{"type", "request"}, {"response", prv_simulatedResponse(error, plain)}});
    return;
  }
  cDebug::print(DEBUG__DEBUG, "cFacebook making fb request");
  prv_serviceRequest(path, "POST", values);
}

void cFacebook::like(const std::string& id) {
  // The flag must be set before post, because on the simulator post draws its answer before it
  // returns.
  if (utility::isSimulator()) sim_bool_return = true;
  cDebug::print(DEBUG__DEBUG, "cFacebook:like", id);
  try {
    // An id of "123" posts to "123/likes". No parameters are given, so post logs its warning and
    // goes on with an empty table.
    post(id + "/likes");
  } catch (...) {
    // A like that was not sent leaves no answer waiting for the flag: the next read or post
    // must not answer true in its stead.
    sim_bool_return = false;
    throw;
  }
}

void cFacebook::comment(const std::string& id, const std::string& text) {
  cDebug::print(DEBUG__DEBUG, "cFacebook:comment", id);
  post(id + "/comments", kiln::Table{{"message", text}});
}

void cFacebook::postToWall(const std::variant<std::string, kiln::Table>& message) {
  cDebug::print(DEBUG__DEBUG, "cFacebook:postToWall");
  // get_if gives null when the variant holds a record, so the std::get below meets the alternative
  // it asks for.
  if (const auto* text = std::get_if<std::string>(&message)) {
    cDebug::print(DEBUG__DEBUG, "-- simple string", *text);
    post("me/feed", kiln::Table{{"message", *text}});
    return;
  }
  cDebug::print(DEBUG__DEBUG, "-- complex - table");
  post("me/feed", std::get<kiln::Table>(message));
}

// --- answers ---

void cFacebook::onFBEvent(const kiln::Value& event) {
  cDebug::print(DEBUG__DEBUG, "cFacebook:onFBEvent");
  if (!event.isTable()) {
    cDebug::print(DEBUG__ERROR, "cFacebook: event is not a record: ", event.describe());
    return;
  }
  kiln::Table record = event.asTable();
  cDebug::print(DEBUG__EXTRA_DEBUG, withoutToken(record));
  const kiln::Value& type = record.get("type");
  if (type == kiln::Value("session")) {
    cDebug::print(DEBUG__DEBUG, "login event");
    prv_onSession(record);
  } else if (type == kiln::Value("request")) {
    cDebug::print(DEBUG__DEBUG, "request event");
    prv_onRequest(record);
  } else {
    // A record of another type stops here: it is logged, no event goes out and `loggedIn` keeps
    // its value.
    cDebug::print(DEBUG__ERROR, "unknown event type:", type);
  }
}

void cFacebook::prv_onSession(kiln::Table event) {
  cDebug::print(DEBUG__DEBUG, "cFacebook:onFBlogin");
  const kiln::Value& phase = event.get("phase");
  if (phase == kiln::Value("login")) {
    cDebug::print(DEBUG__INFO, "cFacebook: login OK");
    loggedIn = true;
    prv_send(event, loginEventName);
  } else if (phase == kiln::Value("logout")) {
    cDebug::print(DEBUG__INFO, "cFacebook: logged out");
    loggedIn = false;
    // Logout goes out under the login event's name; listeners tell the two apart by the record's
    // `phase`.
    prv_send(event, loginEventName);
  } else {
    // Any other phase counts as a failure. `loggedIn` is left alone, so a failed second login does
    // not end a session already open.
    cDebug::print(DEBUG__ERROR, "cFacebook: login Failed");
    // A failure is shown and logged by its listeners: it carries no token.
    event.erase("token");
    prv_send(event, errorEventName);
  }
}

void cFacebook::prv_onRequest(kiln::Table event) {
  cDebug::print(DEBUG__DEBUG, "cFacebook:onFBRequest");
  const kiln::Value& raw = event.get("response");
  bool readable = true;
  // A missing response is not a failure in itself: `readable` stays true, and unless `isError` is
  // set the record goes out as a success without content.
  if (raw.isNil()) {
    cDebug::print(DEBUG__DEBUG, "no response content");
  } else if (raw.isText()) {
    cDebug::print(DEBUG__DEBUG, "response:", raw);
    kiln::JsonResult decoded = kiln::parseJson(raw.asText());
    readable = decoded.value.has_value();
    if (readable) {
      // The decoded value replaces the text: {"id":"test"} reaches the listeners as a record with
      // an `id`, not as a string they would have to parse.
      event.set("response", *decoded.value);
    } else {
      cDebug::print(DEBUG__ERROR, "cFacebook: response is not JSON: ", decoded.error);
      event.erase("response");
    }
  }
  // Failures of the call itself, flagged by the service or shown by unreadable text, go out
  // without `response`. A refusal written inside a readable answer, handled below, keeps it, so
  // listeners can read its message.
  if (event.get("isError").truthy() || !readable) {
    cDebug::print(DEBUG__ERROR, "request Failed");
    event.erase("response");
    prv_send(event, errorEventName);
    return;
  }
  const kiln::Value& response = event.get("response");
  // The table test comes first because an answer may be a bare value: a simulated like decodes to
  // true, has no keys to search and passes as a success.
  if (response.isTable() && response.asTable().has("error")) {
    cDebug::print(DEBUG__ERROR, "request failed");
    cDebug::print(DEBUG__ERROR, response["error"]["message"]);
    prv_send(event, errorEventName);
    return;
  }
  cDebug::print(DEBUG__DEBUG, "request ok");
  prv_send(event, requestEventName);
}

void cFacebook::prv_send(kiln::Table event, const std::string& name) {
  event.set("name", name);
  notify(kiln::Value(event));
}

// --- the simulation ---

void cFacebook::prv_simulate(kiln::Table record) {
  // The distribution needs its upper bound to be no lower than the first. With min_time 300 and
  // max_time 200 the bounds become 300 and 300, so the delay is 300 ms.
  std::uniform_int_distribution<int> draw(min_time, std::max(min_time, max_time));
  int delay = draw(utility::random());
  cDebug::print(DEBUG__DEBUG, "cFacebook:onSimulatedFBEvent - ", delay, "delay");
  // A weak pointer keeps a waiting timer from prolonging the client's life; if the client is gone
  // by then, the answer is dropped.
  std::weak_ptr<cFacebook> self = weak_from_this();
  kiln::Engine::current().timers().after(delay, [self, record] {
    if (auto object = self.lock()) object->onFBEvent(kiln::Value(record));
  });
}

std::string cFacebook::prv_simulatedResponse(const kiln::Table& error, const kiln::Table& plain) {
  if (simulate_error) {
    cDebug::print(DEBUG__WARN, "simulating error request");
    // Cleared before returning, so the answer after this one is an ordinary one again.
    simulate_error = false;
    return kiln::toJson(kiln::Value(error));
  }
  if (sim_bool_return) {
    sim_bool_return = false;
    return kiln::toJson(kiln::Value(true));
  }
  return kiln::toJson(kiln::Value(plain));
}

// --- the engine's service ---

const kiln::FacebookListener& cFacebook::prv_listener() {
  // The closure is stored in the object it calls. Holding that object strongly would form a cycle
  // and the client would never be freed, hence the weak pointer.
  if (!fnClosure) {
    std::weak_ptr<cFacebook> self = weak_from_this();
    fnClosure = [self](const kiln::Value& record) {
      if (auto object = self.lock()) object->onFBEvent(record);
    };
  }
  return *fnClosure;
}

void cFacebook::prv_serviceLogin(const std::string& appId) {
  kiln::Services::current().facebook().login(appId, {publishPermission}, prv_listener());
}

void cFacebook::prv_serviceLogout() {
  // `loggedIn` is not touched here; it turns false when a session record with the phase "logout"
  // reaches prv_onSession.
  kiln::Services::current().facebook().logout();
}

void cFacebook::prv_serviceRequest(const std::string& path, const std::string& method,
                                   const kiln::Table& params) {
  // The listener is set before the request is sent, so that an answer finds it in place however
  // soon it comes.
  kiln::FacebookService& service = kiln::Services::current().facebook();
  // Reads need no login: their answers come to this client all the same.
  service.setListener(prv_listener());
  service.request(path, method, params);
}

}  // namespace vexmap
