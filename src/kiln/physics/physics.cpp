/*
 * Pairs display objects with Box2D bodies and keeps the two in agreement. A frame first discards
 * bodies whose objects are gone, then passes on moves that code made to the objects, advances the
 * world in fixed steps and writes the resulting poses back. World maps an object's address to its
 * body and to the pose last written, which is how outside moves are noticed. Pixels and degrees
 * are converted to metres and radians at this border.
 */
#include "kiln/physics/physics.h"

#include <box2d/box2d.h>

#include <cmath>
#include <map>
#include <numbers>

#include "kiln/core/log.h"

namespace kiln {
namespace {

constexpr double kDegPerRad = 180.0 / std::numbers::pi;
constexpr double kMinHalfSize = 0.5;  // px: a body of an empty object is still a small box

// Serves lengths and velocities alike, as the ratio is the same: 90 px becomes 3 m, and 300 px/s
// becomes 10 m/s.
b2Vec2 toMetres(double x, double y) {
  return b2Vec2(static_cast<float>(x / Physics::kPixelsPerMetre),
                static_cast<float>(y / Physics::kPixelsPerMetre));
}

}  // namespace

struct Physics::World {
  struct Entry {
    std::weak_ptr<DisplayObject> object;
    b2Body* body = nullptr;
    // What the step last wrote to the object: anything else means code moved it.
    double x = 0, y = 0, rotation = 0;
  };

  explicit World(Point gravity) : world(toMetres(0, 0)) {
    world.SetGravity(b2Vec2(static_cast<float>(gravity.x), static_cast<float>(gravity.y)));
    world.SetAllowSleeping(false);
  }

  // The entry of a live object; a stale entry (an object freed and its address reused) goes.
  Entry* find(const DisplayObject& object) {
    auto it = entries.find(&object);
    if (it == entries.end()) return nullptr;
    if (it->second.object.lock().get() != &object) {
      world.DestroyBody(it->second.body);
      entries.erase(it);
      return nullptr;
    }
    return &it->second;
  }

  b2World world;
  std::map<const DisplayObject*, Entry> entries;
};

Physics::Physics() : world_(std::make_unique<World>(gravity_)) {}
Physics::~Physics() = default;

void Physics::setGravity(double x, double y) {
  gravity_ = {x, y};
  world_->world.SetGravity(b2Vec2(static_cast<float>(x), static_cast<float>(y)));
}

void Physics::start() {
  started_ = true;
}

bool Physics::addBody(const DisplayObjectRef& object, const BodyDef& def) {
  if (!object || object->isRemoved() || !object->parent()) {
    log(LogLevel::Warn, "a physics body needs an object in the display");
    return false;
  }
  if (world_->find(*object)) {
    log(LogLevel::Warn, "the object already has a physics body");
    return false;
  }
  b2BodyDef bodyDef;
  bodyDef.type = b2_dynamicBody;
  bodyDef.allowSleep = false;
  bodyDef.fixedRotation = def.fixedRotation;
  bodyDef.position = toMetres(object->x(), object->y());
  bodyDef.angle = static_cast<float>(object->rotation() / kDegPerRad);
  b2Body* body = world_->world.CreateBody(&bodyDef);

  // The box of the object's geometry, about its reference point, at its scale.
  Bounds g = object->geometry();
  Point a = object->anchor();
  double sx = std::fabs(object->xScale()), sy = std::fabs(object->yScale());
  // Box2D takes half extents, so the scale loses its sign here. A 60 by 30 px object at scale -2
  // gives 60 and 30 px, that is 2 m and 1 m.
  double hx = std::max(kMinHalfSize, g.width() * sx / 2);
  double hy = std::max(kMinHalfSize, g.height() * sy / 2);
  Point c = g.empty() ? Point{} : g.centre();
  b2PolygonShape box;
  // The body's origin is the object's reference point, so the box is shifted by the way from
  // anchor to centre. The scale keeps its sign, since mirroring swaps the side. With the centre at
  // (0, 0), an anchor at (-30, -15) and scale 1, the shift is (30, 15) px, or (1, 0.5) m.
  box.SetAsBox(static_cast<float>(hx / kPixelsPerMetre), static_cast<float>(hy / kPixelsPerMetre),
               toMetres((c.x - a.x) * object->xScale(), (c.y - a.y) * object->yScale()), 0.0f);
  b2FixtureDef fixture;
  fixture.shape = &box;
  fixture.density = static_cast<float>(def.density);
  fixture.friction = static_cast<float>(def.friction);
  fixture.restitution = static_cast<float>(def.bounce);
  body->CreateFixture(&fixture);

  // The pose is recorded as it stands, so the first step does not take the object for moved.
  world_->entries[object.get()] = {object, body, object->x(), object->y(), object->rotation()};
  return true;
}

bool Physics::removeBody(const DisplayObject& object) {
  World::Entry* e = world_->find(object);
  if (!e) return false;
  world_->world.DestroyBody(e->body);
  world_->entries.erase(&object);
  return true;
}

bool Physics::hasBody(const DisplayObject& object) const {
  return world_->find(object);
}

std::size_t Physics::bodyCount() const {
  return world_->entries.size();
}

void Physics::setLinearVelocity(const DisplayObject& object, double vx, double vy) {
  if (World::Entry* e = world_->find(object)) e->body->SetLinearVelocity(toMetres(vx, vy));
}

std::optional<Point> Physics::linearVelocity(const DisplayObject& object) const {
  World::Entry* e = world_->find(object);
  if (!e) return std::nullopt;
  b2Vec2 v = e->body->GetLinearVelocity();
  return Point{v.x * kPixelsPerMetre, v.y * kPixelsPerMetre};
}

void Physics::setAngularVelocity(const DisplayObject& object, double degreesPerSecond) {
  if (World::Entry* e = world_->find(object))
    e->body->SetAngularVelocity(static_cast<float>(degreesPerSecond / kDegPerRad));
}

std::optional<double> Physics::angularVelocity(const DisplayObject& object) const {
  World::Entry* e = world_->find(object);
  if (!e) return std::nullopt;
  return e->body->GetAngularVelocity() * kDegPerRad;
}

void Physics::dropDeadBodies() {
  for (auto it = world_->entries.begin(); it != world_->entries.end();) {
    auto object = it->second.object.lock();
    if (object && !object->isRemoved()) {
      ++it;
      continue;
    }
    world_->world.DestroyBody(it->second.body);
    it = world_->entries.erase(it);
  }
}

void Physics::takeMovesFromObjects() {
  for (auto& [ptr, e] : world_->entries) {
    // Compared without a tolerance: any difference from the recorded pose counts as a move. The
    // body is then placed there with its velocity unchanged.
    if (ptr->x() == e.x && ptr->y() == e.y && ptr->rotation() == e.rotation) continue;
    e.body->SetTransform(toMetres(ptr->x(), ptr->y()),
                         static_cast<float>(ptr->rotation() / kDegPerRad));
  }
}

void Physics::moveObjectsToBodies() {
  for (auto& [ptr, e] : world_->entries) {
    auto object = e.object.lock();
    b2Vec2 p = e.body->GetPosition();
    e.x = p.x * kPixelsPerMetre;
    e.y = p.y * kPixelsPerMetre;
    e.rotation = e.body->GetAngle() * kDegPerRad;
    object->setPosition(e.x, e.y);
    object->setRotation(e.rotation);
  }
}

void Physics::step(const FrameInfo& frame) {
  if (!started_) return;
  // Must come before the rest: takeMovesFromObjects() follows the raw map keys, which are valid
  // just while the objects live.
  dropDeadBodies();
  pendingMs_ += frame.delta;
  int steps = 0;
  // A small tolerance: frames 1/60 s apart must make one step each despite rounding.
  while (pendingMs_ >= kStepMs - 1e-6 && steps < kMaxStepsPerFrame) {
    // Taken once per frame: the objects keep their old pose until moveObjectsToBodies() runs, so a
    // second pass would put a moved body back and undo the step before it.
    if (steps == 0) takeMovesFromObjects();
    world_->world.Step(static_cast<float>(kStepMs / 1000.0), 8, 3);
    pendingMs_ -= kStepMs;
    ++steps;
  }
  // A 40 ms frame makes two steps and carries about 6.7 ms over. A 100 ms frame makes four, 66.7
  // ms, and loses the other 33.3 ms.
  if (steps == kMaxStepsPerFrame) pendingMs_ = 0;  // too far behind: drop the backlog
  if (steps > 0) moveObjectsToBodies();
}

}  // namespace kiln
