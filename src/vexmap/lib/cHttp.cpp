/*
 * Sends the app's GET requests and tracks whether the network can be reached. load runs init once,
 * which sets the engine's time-outs and starts the reachability watch; the engine must exist by
 * then. Both the watch's reports and checkConnectivity write `isNetReachable`, so the latest
 * answer stands. get does not consult that flag: it sends the request whatever the flag says, with
 * an agent from getUserAgent.
 */
#include "vexmap/lib/cHttp.h"

#include <charconv>

#include "kiln/engine.h"
#include "kiln/net/network.h"
#include "vexmap/lib/cDebug.h"
#include "vexmap/lib/utility.h"
#include "vexmap/requires/AppGlobals.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {
namespace {

// The leading parenthesis closes the one that prv_buildUserAgent opens after "Mozilla/5.0", so
// this text must directly follow the platform details.
const char* const webKitTail =
    ") AppleWebKit/533.17.9 (KHTML, like Gecko) Version/5.0.2 Mobile/8J2 Safari/6533.18.5";

// A configured number of milliseconds (a number in the file, text from --set); `fallback` when
// absent or not a positive whole number.
long configMs(const char* key, long fallback) {
  if (!AppGlobals::exists()) return fallback;
  const kiln::Value value = AppGlobals::get().config.get(key);
  if (value.isNumber() && value.asNumber() >= 1) return static_cast<long>(value.asNumber());
  if (value.isText()) {
    const std::string text = value.asText();
    long ms = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // The whole text must be used up: "4000" gives 4000, while "4000ms" stops at the "m" and "0"
    // is below 1, so both end in the warning and the fallback.
    if (ec == std::errc() && end == text.data() + text.size() && ms >= 1) return ms;
  }
  if (!value.isNil())
    cDebug::print(DEBUG__WARN, "cHttp: ", key, " is not a number of ms; using ", fallback);
  return fallback;
}

std::string headerDump(const kiln::HttpHeaders& headers) {
  std::string out;
  for (const auto& [name, value] : headers) out += name + ": " + value + "; ";
  return out;
}

// The "content-length" rule: a declared length of 0 is no data. A reply that declares no
// length (a chunked one) is judged by its body.
bool hasData(const kiln::HttpResponse& response) {
  auto declared = response.header("content-length");
  if (!declared) return !response.body.empty();
  long long length = 0;
  auto [end, ec] = std::from_chars(declared->data(), declared->data() + declared->size(), length);
  // A length that is not wholly a number settles nothing: for "12, 12" reading stops at the comma,
  // and the body decides instead.
  if (ec != std::errc() || end != declared->data() + declared->size())
    return !response.body.empty();
  return length != 0;
}

}  // namespace

cHttp::State& cHttp::state() {
  return runState<State>();
}

// The watch's callback writes to this state, so the watch ends with it. The engine may already be
// gone when the run's values are destroyed, hence the check.
cHttp::State::~State() {
  if (monitor && kiln::Engine::exists()) kiln::Engine::current().net().unwatch(monitor);
}

const std::map<std::string, std::string> cHttp::userAgents = {
    {"Mac OS X",
     "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_7_3) AppleWebKit/533.17.9 (KHTML, like Gecko) "
     "Version/5.0.2 Mobile/8J2 Safari/6533.18.5"},
    {"Win",
     "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/536.5 (KHTML, like Gecko) Chrome/19.0.1084.52 "
     "Safari/536.5"},
    {"iPhone OS",
     "Mozilla/5.0 (iPod; U; CPU iPhone OS 4_3_3 like Mac OS X) AppleWebKit/533.17.9 (KHTML, like "
     "Gecko) Version/5.0.2 Mobile/8J2 Safari/6533.18.5"},
    // The simulator on this platform.
    {"Linux",
     "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/115.0.0.0 "
     "Safari/537.36"},
};

void cHttp::load() {
  cDebug::load();
  // Only load has this guard. Calling init directly reads the configuration again and replaces the
  // watch.
  if (state().loaded) return;
  state().loaded = true;
  init();
}

void cHttp::init() {
  if (AppGlobals::exists())
    state().reachableDomain = AppGlobals::get().config.get("reachableDomain").asText();
  kiln::Network& net = kiln::Engine::current().net();
  // Starting from the current limits keeps those not set here. The fallbacks come from a fresh
  // HttpLimits instead, so a second init without the keys returns to the default time-outs rather
  // than keeping earlier ones.
  kiln::HttpLimits limits = net.limits();
  limits.connectTimeoutMs = configMs(connectTimeoutKey, kiln::HttpLimits{}.connectTimeoutMs);
  limits.totalTimeoutMs = configMs(timeoutKey, kiln::HttpLimits{}.totalTimeoutMs);
  net.setLimits(limits);
  // The engine reports changes of network status: the probe runs off the loop's thread, so
  // start-up never waits for it.
  if (state().monitor) net.unwatch(state().monitor);
  // The address is kept because unwatch needs it, both when init runs again and when the state is
  // destroyed.
  state().monitor = &net.watch({.host = state().reachableDomain}, [](bool reachable) {
    netWorkListener(kiln::Table{{"name", "networkStatus"}, {"isReachable", reachable}});
  });
}

void cHttp::checkConnectivity(std::function<void(bool)> done) {
  // Both outcomes below go through this one closure. It stores the flag before calling `done`, so
  // a callback that reads the state sees the new value.
  auto answer = [done = std::move(done)](bool reachable) {
    state().isNetReachable = reachable;
    cDebug::print(DEBUG__INFO,
                  "cHttp: checkConnectivity Net is reachable: ", state().isNetReachable);
    if (done) done(reachable);
  };
  if (!kiln::isHostAndPort(state().reachableDomain)) {
    cDebug::print(DEBUG__WARN,
                  "cHttp: reachableDomain is not a host or host:port: ", state().reachableDomain);
    // Like any answer, on a later turn.
    kiln::Engine::current().timers().after(0, [answer] { answer(false); });
    return;
  }
  kiln::Engine::current().net().requestAsync(
      {.url = "http://" + state().reachableDomain + "/"},
      [answer](const kiln::HttpResponse& response) { answer(response.replied); });
}

void cHttp::netWorkListener(const kiln::Table& event) {
  state().isNetReachable = event.get("isReachable").asBool();
  // The console, not the debug log: the report is the platform's, not the app's.
  cDebug::console(cDebug::dump(kiln::Value(event)));
  cDebug::console(std::string("network is reachable ") +
                  (state().isNetReachable ? "true" : "false"));
}

void cHttp::get(const std::string& url, Reply done) {
  if (url.empty()) cDebug::throw_("cHttp:get -- No Url");
  cDebug::print(DEBUG__INFO, "cHttp: URL:", url);
  // The agent is taken now: a forced one belongs to this request, not to whichever comes next.
  kiln::HttpHeaders headers = {
      {"Accept", accept}, {"Accept-Language", acceptLanguage}, {"User-Agent", getUserAgent()}};
  kiln::Engine::current().net().requestAsync(
      {.url = url, .headers = std::move(headers)},
      [done = std::move(done)](const kiln::HttpResponse& response) {
        cDebug::print(DEBUG__DEBUG, "cHttp: response=", response.body);
        cDebug::print(DEBUG__DEBUG, "cHttp: headers=", headerDump(response.headers));
        cDebug::print(DEBUG__DEBUG, "cHttp: code=", static_cast<double>(response.status));
        std::optional<std::string> body;
        // The status is logged but not tested, so the page of a 404 is handed over like that of a
        // 200. No reply and a reply without data look the same to the caller: `done` gets nothing.
        if (response.replied && hasData(response)) {
          body = response.body;
        } else {
          cDebug::print(DEBUG__ERROR, "no data returned");
        }
        if (done) done(body);
      });
}

std::string cHttp::getUserAgent() {
  // A forced agent wins over the cached one and is used up by being read, even when getUserAgent
  // is called outside a request. It is copied before the reset, which destroys the stored string,
  // and never enters the cache.
  if (state().forceUserAgent) {
    std::string agent = *state().forceUserAgent;
    state().forceUserAgent.reset();
    cDebug::print(DEBUG__INFO, "cHttp: forced useragent=", agent);
    return agent;
  }
  if (state().userAgent) {
    cDebug::print(DEBUG__INFO, "cHttp: useragent=", *state().userAgent);
    return *state().userAgent;
  }
  kiln::Device& device = kiln::Engine::current().device();
  std::string agent = prv_buildUserAgent(device.platformName(), device.platformVersion(),
                                         device.model(), utility::isSimulator());
  // From here on the cached text is returned, so a later change of `testMode` has no effect on it.
  state().userAgent = agent;
  cDebug::print(DEBUG__INFO, "cHttp: useragent=", agent);
  return agent;
}

std::string cHttp::prv_buildUserAgent(const std::string& platform, const std::string& version,
                                      const std::string& model, bool simulator) {
  // In test mode the simulator skips the table and builds its agent as a device would.
  if (simulator && !state().testMode) {
    auto row = userAgents.find(platform);
    // getUserAgent passes this error on, so get throws to its caller before any request is sent.
    if (row == userAgents.end()) throw cError("unknown environment for simulator: " + platform);
    return row->second;
  }
  // Model "iPhone" with version "4_3_3" gives "CPU iPhone 4_3_3 like Mac OS X" before the shared
  // tail.
  if (platform == "iPhone OS")
    return "Mozilla/5.0 (iPod; U; CPU " + model + " " + version + " like Mac OS X" + webKitTail;
  // Every other platform name takes this form, with the version in the build's place: model "X1"
  // and version "7" give "Android 2.2; X1 Build/7".
  return "Mozilla/5.0 (Linux; U; Android 2.2; " + model + " Build/" + version + webKitTail;
}

}  // namespace vexmap
