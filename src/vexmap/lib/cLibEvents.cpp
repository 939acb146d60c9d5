/*
 * Carries named events from a source to the listener registered under that name, and binds methods
 * found by name into closures for engine callbacks. notify checks its input and starts a timer;
 * the timer runs deliver, which guards dispatch, which finds the listener and calls it through
 * callProtected. A wrong call to notify therefore throws at the sender, while a failure during
 * delivery ends in the log. Closures bypass this path: their errors reach whoever calls them.
 */
#include "vexmap/lib/cLibEvents.h"

#include "kiln/core/log.h"
#include "kiln/engine.h"
#include "vexmap/requires/run_state.h"

namespace vexmap {

namespace detail {

// One source's listeners. It lives as long as the source or a delivery still pending from it.
struct ListenerMap : kiln::Object, cDumpable {
  // Lets dispatch tell a source that never had a listener from one that merely lacks this event's
  // name, and log each differently.
  bool created = false;  // made by the first addListener
  std::map<std::string, cListener, std::less<>> byName;

  std::string dump(int depth) const override {
    std::string out = "table[";
    // At the depth limit the entries are left out and the result is just "table[]".
    if (depth < DEBUG_MAX_DEPTH) {
      for (const auto& [name, listener] : byName) {
        std::string shown = "<function>";
        if (!listener.isFunction()) {
          auto object = listener.object();
          shown = object ? "{object}" + object->className() : "nil";
        }
        out += "{" + name + ":" + shown + "}";
      }
    }
    return out + "]";
  }
};

}  // namespace detail

namespace {

// Calls a listener inside its own protection; a failure becomes the "callback: " error.
template <class F>
void callProtected(const kiln::Value& name, F call) {
  // Kept so that the new error is raised after the handler has ended. If a listener for
  // "onSequenceDone" throws, the "callback: " error raised here carries that name and the original
  // description, and deliver logs it after "notify failed:".
  std::exception_ptr failure;
  try {
    call();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure)
    cDebug::throw_("callback: ", name, "failed with status", kiln::describeException(failure));
}

void dispatch(const std::shared_ptr<detail::ListenerMap>& map, const kiln::Value& event,
              const kiln::Value& name) {
  if (name.isNil()) cDebug::throw_("no event name");
  if (!map->created) {
    cDebug::print(DEBUG__WARN, "no event listeners at all! event was", name);
    return;
  }
  cDebug::print(DEBUG__EXTRA_DEBUG, "cLibEvents dispatching event: ", name);
  // A name that is not text cannot match, since addListener accepts text names only; it takes the
  // same path as an unknown name.
  auto it = name.isText() ? map->byName.find(name.asText()) : map->byName.end();
  if (it == map->byName.end()) {
    cDebug::print(DEBUG__WARN, "no Listener for event:", name);
    cDebug::print(DEBUG__EXTRA_DEBUG, "Listeners were: ", kiln::Value(map));
    return;
  }
  // A copy, so the call does not depend on the map entry while the listener runs.
  const cListener listener = it->second;
  if (listener.isFunction()) {
    cDebug::print(DEBUG__EXTRA_DEBUG, "cLibEvents calling function :");
    callProtected(name, [&] { listener.function()(event.asTable()); });
    return;
  }
  // Locking keeps the object alive until its method returns, which matters because the bound
  // method refers to the object without owning it.
  auto object = listener.object();
  if (!object) {
    cDebug::print(DEBUG__WARN, "listener gone for event:", name);
    return;
  }
  cMethod method = object->findMethod(name.asText());
  if (!method) cDebug::throw_("CLibEvents: method not found on listener -", name);
  cDebug::print(DEBUG__EXTRA_DEBUG, "cLibEvents calling table listener:");
  callProtected(name, [&] { method(event); });
}

void deliver(const std::shared_ptr<detail::ListenerMap>& map, const kiln::Value& event) {
  // Read outside the try block because the handler needs the name for its message.
  kiln::Value name = event["name"];
  try {
    dispatch(map, event, name);
  } catch (...) {
    cDebug::print(DEBUG__ERROR, "notify failed:", name, ":",
                  kiln::describeException(std::current_exception()));
  }
}

}  // namespace

cLibEvents::State& cLibEvents::state() {
  return runState<State>();
}

cMethod cReceiver::findMethod(std::string_view name) {
  auto it = own_.find(name);
  if (it != own_.end()) return it->second;
  return classMethod(name);
}

void cReceiver::defineMethod(std::string name, cMethod method) {
  // Replaces an earlier operation of the same name, and existing closures use the new one from
  // their next call, since they look it up each time.
  own_[std::move(name)] = std::move(method);
}

cEventSource::cEventSource(bool instrumented) {
  if (instrumented) listeners_ = std::make_shared<detail::ListenerMap>();
}

cEventSource::~cEventSource() = default;

void cEventSource::addListener(const kiln::Value& eventName, cListener listener) {
  if (!listeners_) cDebug::throw_("addListener: object not instrumented");
  if (!eventName.isText()) cDebug::throw_("addListener: event not a string\n", eventName);
  auto& map = *listeners_;
  map.created = true;
  std::string name = eventName.asText();
  // Checked before the entry is added, so a refused second registration leaves the first
  // untouched.
  if (map.byName.count(name) != 0) cDebug::throw_("listener exists for :", name);
  map.byName.emplace(std::move(name), std::move(listener));
}

void cEventSource::notify(const kiln::Value& event) {
  if (event.isNil()) cDebug::throw_(".notify event called? - you meant :notify");
  if (!listeners_) cDebug::throw_("notify: object not instrumented");
  // The timer shares the map rather than pointing at the source, so a pending delivery still works
  // after the source is destroyed.
  auto map = listeners_;
  kiln::Engine::current().timers().after(cLibEvents::state().timerDelay,
                                         [map, event] { deliver(map, event); });
}

kiln::Value cClosure::operator()(const kiln::Value& record) const {
  // A default-made closure has nothing bound and answers nil instead of failing.
  if (!find_) return kiln::Value();
  return find_(record);
}

kiln::Callback cClosure::timer() const {
  // The adapter holds its own copy, so it may outlive the closure it was made from.
  auto self = *this;
  return [self] { self(); };
}

std::function<void(const kiln::DisplayObjectRef&)> cClosure::completion() const {
  auto self = *this;
  return [self](const kiln::DisplayObjectRef& object) { self(kiln::Value(object)); };
}

kiln::TouchListener cClosure::touch() const {
  auto self = *this;
  return [self](kiln::TouchEvent& event) {
    // Nil counts as not handled, which is also the answer when a weakly held listener has gone.
    return self(kiln::Value(cLibEvents::touchRecord(event))).truthy();
  };
}

void cLibEvents::load() {}

void cLibEvents::instrument(cEventSource& object) {
  // A second map would discard the listeners already registered.
  if (object.listeners_) cDebug::throw_("table allready instrumented");
  object.listeners_ = std::make_shared<detail::ListenerMap>();
}

namespace {

kiln::Value callByName(cReceiver& listener, const std::string& method, const kiln::Value& arg) {
  cMethod found = listener.findMethod(method);
  if (!found) cDebug::throw_("makeEventClosure no method found that corresponds to ", method);
  return found(arg);
}

}  // namespace

cClosure cLibEvents::makeEventClosure(const std::shared_ptr<cReceiver>& listener,
                                      std::string method) {
  if (!listener) cDebug::throw_("makeEventClosure no listener specified");
  cClosure closure;
  closure.find_ = [listener, method](const kiln::Value& arg) {
    return callByName(*listener, method, arg);
  };
  return closure;
}

cClosure cLibEvents::makeWeakEventClosure(const std::weak_ptr<cReceiver>& listener,
                                          std::string method) {
  // A listener already gone at binding time is an error; one that goes later just makes the call
  // answer nil.
  if (listener.expired()) cDebug::throw_("makeEventClosure no listener specified");
  cClosure closure;
  closure.find_ = [listener, method](const kiln::Value& arg) {
    auto object = listener.lock();
    return object ? callByName(*object, method, arg) : kiln::Value();
  };
  return closure;
}

kiln::Table cLibEvents::touchRecord(const kiln::TouchEvent& event) {
  kiln::Table record;
  record.set("name", event.name);
  record.set("phase", event.phase);
  record.set("x", event.x);
  record.set("y", event.y);
  record.set("xStart", event.xStart);
  record.set("yStart", event.yStart);
  record.set("time", event.time);
  record.set("numTaps", event.numTaps);
  record.set("id", event.touchId);
  if (event.target) record.set("target", kiln::Value(event.target));
  return record;
}

}  // namespace vexmap
