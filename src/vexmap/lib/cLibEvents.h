// cLibEvents: named events between the app's objects, and closures that bind an object's
// operation for timers, transitions and touch listeners.
//
// Objects by name. A listener object is a cReceiver: it answers its operations by name, from
// its class's method table (cMethodTable) and from operations defined on the one object. An
// event goes to the listener's operation named as the event; a missing one is a
// "method not found" error.
//
// An event source is a cEventSource: it keeps one listener per event name. `notify` never calls
// a listener itself: each delivery runs on its own zero-delay timer, after the code that raised
// the event has returned, and every failure inside it is caught and logged.
//
//   class cCar : public kiln::Group, public cEventSource, public cReceiver {
//     cMethod classMethod(std::string_view name) override {
//       static const cMethodTable<cCar> table{{"onSequenceDone", &cCar::onSequenceDone}};
//       return table.bind(*this, name);
//     }
//     void onSequenceDone(const kiln::Table& event);
//   };
//   animator->addListener("onSequenceDone", car);       // car: std::shared_ptr<cCar>
//   animator->notify(kiln::Table{{"name", "onSequenceDone"}});
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "kiln/core/object.h"
#include "kiln/core/scheduler.h"
#include "kiln/core/value.h"
#include "kiln/display/display_object.h"
#include "vexmap/lib/cDebug.h"

namespace vexmap {

// An operation found by name: takes the event or platform record, answers a value.
using cMethod = std::function<kiln::Value(const kiln::Value& record)>;

// An object whose operations can be found by name.
class cReceiver {
 public:
  virtual ~cReceiver() = default;

  // The operation called `name`, looked up now: the object's own, else its class's; empty when
  // it has none. The operation refers to the object: call it while the object lives.
  cMethod findMethod(std::string_view name);
  // Gives this one object an operation (records made at run time, test fixtures).
  void defineMethod(std::string name, cMethod method);
  // The name shown for the object in logs.
  virtual std::string className() const { return "object"; }

 protected:
  // The class's operations; a subclass answers from its method table, then from its base's.
  virtual cMethod classMethod(std::string_view) { return {}; }

 private:
  std::map<std::string, cMethod, std::less<>> own_;
};

// A class's table from operation name to member function. Members take the record as
// `const kiln::Value&`, as `const kiln::Table&` (an event record) or nothing, and answer
// nothing or anything a kiln::Value can hold.
template <class Self>
class cMethodTable {
 public:
  using Call = std::function<kiln::Value(Self&, const kiln::Value&)>;

  class Entry {
   public:
    template <class R>
    Entry(R (Self::*m)(const kiln::Value&))
        : call_([m](Self& s, const kiln::Value& v) { return answer([&] { return (s.*m)(v); }); }) {}
    template <class R>
    Entry(R (Self::*m)(const kiln::Table&))
        : call_([m](Self& s, const kiln::Value& v) {
            return answer([&] { return (s.*m)(v.asTable()); });
          }) {}
    template <class R>
    Entry(R (Self::*m)())
        : call_([m](Self& s, const kiln::Value&) { return answer([&] { return (s.*m)(); }); }) {}

    const Call& call() const { return call_; }

   private:
    template <class F>
    static kiln::Value answer(F f) {
      if constexpr (std::is_void_v<decltype(f())>) {
        f();
        return kiln::Value();
      } else {
        return kiln::Value(f());
      }
    }
    Call call_;
  };

  cMethodTable(std::initializer_list<std::pair<const char*, Entry>> entries) {
    for (const auto& [name, entry] : entries) table_.emplace(name, entry.call());
  }

  // The operation bound to `self`, or empty when the table has no such name.
  cMethod bind(Self& self, std::string_view name) const {
    auto it = table_.find(name);
    if (it == table_.end()) return {};
    Self* target = &self;
    Call call = it->second;
    return [target, call](const kiln::Value& v) { return call(*target, v); };
  }
  bool has(std::string_view name) const { return table_.find(name) != table_.end(); }

 private:
  std::map<std::string, Call, std::less<>> table_;
};

// A listener: a plain function of the event record, or an object whose operation named as the
// event takes it. The source holds an object listener weakly (its owner holds the source, so a
// strong hold back would be a cycle); a function is held as given.
class cListener {
 public:
  using Function = std::function<void(const kiln::Table& event)>;

  cListener(Function fn) : target_(std::move(fn)) {}
  template <class F>
  requires std::is_invocable_v<F&, const kiln::Table&> &&
      (!std::is_same_v<std::decay_t<F>, Function>)cListener(F fn)
      : target_(Function(std::move(fn))) {}
  template <class T>
  requires std::is_base_of_v<cReceiver, T> cListener(const std::shared_ptr<T>& object)
      : target_(std::weak_ptr<cReceiver>(std::static_pointer_cast<cReceiver>(object))) {}

  bool isFunction() const { return std::holds_alternative<Function>(target_); }
  const Function& function() const { return std::get<Function>(target_); }
  std::shared_ptr<cReceiver> object() const {
    return std::get<std::weak_ptr<cReceiver>>(target_).lock();
  }

 private:
  std::variant<Function, std::weak_ptr<cReceiver>> target_;
};

namespace detail {
struct ListenerMap;
}

// An object that sends events: an "instrumented" object with its own listener map, made at its
// first addListener. Deriving from cEventSource instruments a class; an object made with
// `false` is instrumented later by cLibEvents::instrument.
class cEventSource {
 public:
  explicit cEventSource(bool instrumented = true);
  virtual ~cEventSource();
  cEventSource(const cEventSource&) = delete;
  cEventSource& operator=(const cEventSource&) = delete;

  bool isInstrumented() const { return listeners_ != nullptr; }
  // Registers the one listener for an event name (a text). A second registration for the name
  // throws "listener exists for :", even of the same listener; the first stays.
  void addListener(const kiln::Value& eventName, cListener listener);
  // Posts the delivery of an event record (a table with `name`) to a later turn. The listener
  // is looked up at delivery, and sees the record as it is then (the sender's own record).
  void notify(const kiln::Value& event);

 private:
  friend class cLibEvents;
  std::shared_ptr<detail::ListenerMap> listeners_;
};

// A bound operation, made by makeEventClosure. Each call looks the operation up again.
class cClosure {
 public:
  cClosure() = default;
  kiln::Value operator()(const kiln::Value& record = {}) const;
  explicit operator bool() const { return static_cast<bool>(find_); }

  // Adapters for the engine's callbacks.
  kiln::Callback timer() const;                                           // called with no record
  std::function<void(const kiln::DisplayObjectRef&)> completion() const;  // the object tweened
  // Called with the touch as a record; the operation's truth answers whether it handled it.
  kiln::TouchListener touch() const;

 private:
  friend class cLibEvents;
  std::function<kiln::Value(const kiln::Value&)> find_;
};

// A function kept in a record or a listener map; shows as "<function>" in the value dump.
class cFunction : public kiln::Object, public cDumpable {
 public:
  explicit cFunction(cMethod fn) : fn(std::move(fn)) {}
  std::string dump(int) const override { return "<function>"; }
  cMethod fn;
};

class cLibEvents {
 public:
  // The class value of this run.
  struct State {
    // The delay in ms of the timer that carries each delivery.
    double timerDelay = 0;
  };
  static State& state();

  static void load();
  // Makes a source that was made uninstrumented into one; twice throws
  // "table allready instrumented".
  static void instrument(cEventSource& object);
  // Binds the operation `method` of `listener`; the closure holds the listener. Without a
  // listener throws "makeEventClosure no listener specified"; a call when the listener has no
  // such operation throws "makeEventClosure no method found that corresponds to " and the name.
  static cClosure makeEventClosure(const std::shared_ptr<cReceiver>& listener, std::string method);
  // The same, holding the listener weakly: for an object's closures on its own children, which
  // would otherwise keep it alive. A call after the listener has gone does nothing.
  static cClosure makeWeakEventClosure(const std::weak_ptr<cReceiver>& listener,
                                       std::string method);
  // A touch event as a record: name, phase, x, y, xStart, yStart, time, numTaps, id, target.
  static kiln::Table touchRecord(const kiln::TouchEvent& event);
};

}  // namespace vexmap
