/*
 * Runs particle emitters on the CPU. Each update returns the last update's dead particles to the
 * pool, emits new ones from a nozzle (box, sphere, mesh vertices, normals or surface) or from a
 * parent emitter's live or dead particles, then moves the live ones and puts those past their
 * death time on the dead list. Particles come from a private pool or from one shared,
 * reference-counted pool, threaded into a free list; live ones form a ring whose pointer Live is
 * the last particle and Live->Next the first. The random state, shared pool and emitter registry
 * are file-scope state common to all emitters.
 */
#include "scenegraph/fx_emitter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "core/log.h"
#include "effects/runtime/curl_noise.h"

namespace gv {
namespace {

// One state for every particle draw; gvSetParticleRandomState seeds it, so the same seed and the
// same order of calls give the same run.
u32 randomState = 0;
// Made by the first shared init and freed by release when References falls back to zero.
SGvParticlePool* sharedPool = nullptr;
// Every emitter alive, so that a released parent is unhooked from its children.
std::vector<SGvFxEmitterData*> emitters;

constexpr f32 kUnit = 0.00003051851f;  // 1 / 32767

// A 15-bit value 0..32767 times kUnit, so the result lies in [0, about 1].
f32 draw() { return static_cast<f32>(gvParticleRandom15()) * kUnit; }

// The setters pass inputs through this so a NaN or infinite value becomes the fallback and does
// not spread into every particle.
f32 finiteOr(f32 value, f32 fallback) { return std::isfinite(value) ? value : fallback; }

SGvVec4 operator+(SGvVec4 a, SGvVec4 b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z, a.W + b.W}; }
SGvVec4 operator-(SGvVec4 a, SGvVec4 b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z, a.W - b.W}; }
SGvVec4 operator*(SGvVec4 a, f32 s) { return {a.X * s, a.Y * s, a.Z * s, a.W * s}; }

// Three-component normalisation; zero stays zero.
SGvVec4 normalised(SGvVec4 v) {
  const f32 length = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
  // A length that overflows to infinity or is NaN also yields the zero vector.
  return length > 0 && std::isfinite(length) ? SGvVec4{v.X / length, v.Y / length, v.Z / length, 0} : SGvVec4{};
}

// The full 4 x 4 product with the column-laid transform.
SGvVec4 transformed(const f32* m, SGvVec4 v) {
  // m[12..14] hold the translation, so W = 1 moves a point and W = 0 only turns a direction.
  return {v.X * m[0] + v.Y * m[4] + v.Z * m[8] + v.W * m[12], v.X * m[1] + v.Y * m[5] + v.Z * m[9] + v.W * m[13],
          v.X * m[2] + v.Y * m[6] + v.Z * m[10] + v.W * m[14], v.X * m[3] + v.Y * m[7] + v.Z * m[11] + v.W * m[15]};
}

SGvVec4 translation(const SGvFxEmitterData& d) { return {d.Transform[12], d.Transform[13], d.Transform[14], 1}; }

SGvParticlePool* createPool(u32 size) {
  // With nothrow a failed allocation gives null, which init reports as false.
  auto* block = new (std::nothrow) SGvParticle[size];
  if (!block) return nullptr;
  auto* pool = new SGvParticlePool;
  pool->Block = block;
  pool->Size = size;
  for (u32 i = 0; i + 1 < size; ++i) block[i].Next = &block[i + 1];
  pool->Free = block;
  pool->FreeCount = size;
  return pool;
}

void destroyPool(SGvParticlePool* pool) {
  if (!pool) return;
  delete[] pool->Block;
  delete pool;
}

// Pops the head of the free list; null when there is no pool or it is empty.
SGvParticle* take(SGvParticlePool* pool) {
  if (!pool || !pool->Free) return nullptr;
  SGvParticle* p = pool->Free;
  pool->Free = p->Next;
  --pool->FreeCount;
  return p;
}

// Gives back a null-terminated list.
void giveBack(SGvParticlePool* pool, SGvParticle* list) {
  // Each particle is pushed on the free list's head, so the list comes back in reverse order.
  while (list) {
    SGvParticle* next = list->Next;
    list->Next = pool->Free;
    pool->Free = list;
    ++pool->FreeCount;
    list = next;
  }
}

// The new particle goes between the last (Live) and the first, then becomes the last; a lone
// particle points to itself.
void appendLive(SGvFxEmitterData& d, SGvParticle* p) {
  if (d.Live) {
    p->Next = d.Live->Next;
    d.Live->Next = p;
  } else {
    p->Next = p;
  }
  d.Live = p;
}

// The live ring opened into a null-terminated list from its first particle; the ring is empty.
SGvParticle* openRing(SGvFxEmitterData& d) {
  // Cutting the link from the last particle to the first leaves a list that ends in null.
  if (!d.Live) return nullptr;
  SGvParticle* first = d.Live->Next;
  d.Live->Next = nullptr;
  d.Live = nullptr;
  return first;
}

void clearParticles(SGvFxEmitterData& d) {
  if (!d.Pool) return;
  // Both the dead list and the live ring go back to the pool; LastTime 0 makes the next update
  // only take a new time base.
  giveBack(d.Pool, d.Dead);
  giveBack(d.Pool, openRing(d));
  d.Dead = nullptr;
  d.DeadCount = 0;
  d.AliveCount = 0;
  d.BirthRemainder = 0;
  d.LastTime = 0;
  d.ParentCursorCount = 0;
}

f32 lifeOf(const SGvFxEmitterData& d) {
  // Spreads LifeTime by half of LifeTimeRange either way: life 2 and range 1 give 1.5 to 2.5
  // seconds.
  const f32 life = d.LifeTime + d.LifeTimeRange * (draw() - 0.5f);
  return life >= 0 && std::isfinite(life) ? life : 0.f;  // negative and NaN lives die at once
}

SGvVec4 randomDirection() {
  // Each component lies in [-0.5, 0.5]; the vector is not of unit length, so callers normalise it.
  const f32 x = draw() - 0.5f, y = draw() - 0.5f, z = draw() - 0.5f;
  return {x, y, z, 0};
}

// The particles an update may bear: the birth rate's share of the time plus what the last
// update left, bounded by what the limit and the pool allow.
u32 birthCount(SGvFxEmitterData& d, f32 dt, u32 allowed) {
  // Fractions carry over: rate 45 per second at 20 ms steps gives 0.9, then 1.8, so one birth on
  // the second step with 0.8 kept.
  const f32 total = d.BirthRate * dt + d.BirthRemainder;
  // The inverted test also catches NaN; such a total, or one not above zero, drops the carried
  // fraction.
  if (!(total > 0) || !std::isfinite(total)) {
    d.BirthRemainder = 0;
    return 0;
  }
  const f32 whole = std::floor(total);
  d.BirthRemainder = total - whole;
  const u32 bound = std::min(allowed, d.Pool ? d.Pool->FreeCount : 0u);
  // Comparing as floats first keeps a huge total from overflowing the u32 cast.
  return whole >= static_cast<f32>(bound) ? bound : static_cast<u32>(whole);
}

// The mesh vertex the vertex and normal nozzles take next, visiting buffers and vertices in
// order; false for a mesh without vertices.
bool nextMeshVertex(SGvFxEmitterData& d, SGvVec4& position, SGvVec4& normal) {
  irr::scene::IMesh* mesh = d.NozzleMesh;
  const u32 buffers = mesh ? mesh->getMeshBufferCount() : 0;
  // One pass over the buffers plus one: empty buffers are stepped over, and a mesh with no
  // vertices anywhere ends in false.
  for (u32 tries = 0; tries <= buffers; ++tries) {
    // A cursor out of range, for example past the last buffer, wraps to the first vertex of buffer
    // 0.
    if (d.MeshBuffer < 0 || static_cast<u32>(d.MeshBuffer) >= buffers) d.MeshBuffer = 0, d.MeshVertex = 0;
    irr::scene::IMeshBuffer* buffer = buffers ? mesh->getMeshBuffer(static_cast<u32>(d.MeshBuffer)) : nullptr;
    if (buffer && d.MeshVertex >= 0 && static_cast<u32>(d.MeshVertex) < buffer->getVertexCount()) {
      const irr::core::vector3df& p = buffer->getPosition(static_cast<u32>(d.MeshVertex));
      const irr::core::vector3df& n = buffer->getNormal(static_cast<u32>(d.MeshVertex));
      position = {p.X, p.Y, p.Z, 1};
      normal = {n.X, n.Y, n.Z, 0};
      ++d.MeshVertex;
      return true;
    }
    ++d.MeshBuffer;
    d.MeshVertex = 0;
  }
  return false;
}

// A random point of a random triangle of a random buffer (uniform over each triangle).
bool meshSurfacePoint(const SGvFxEmitterData& d, SGvVec4& position) {
  irr::scene::IMesh* mesh = d.NozzleMesh;
  const u32 buffers = mesh ? mesh->getMeshBufferCount() : 0;
  if (buffers == 0) return false;
  const auto pick = [](u32 count) {
    // Maps a draw onto 0..count-1; the 0.001 and the min keep the top draw from landing on count.
    return std::min(count - 1, static_cast<u32>((static_cast<f32>(count) - 0.001f) * kUnit * gvParticleRandom15()));
  };
  // Every buffer has the same chance whatever its size, and every triangle within it likewise.
  irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(pick(buffers));
  const u32 triangles = buffer ? buffer->getIndexCount() / 3 : 0;
  if (triangles == 0) return false;
  const u32 first = pick(triangles) * 3;
  const irr::u16* indices = buffer->getIndices();
  if (buffer->getIndexType() != irr::video::EIT_16BIT || !indices) return false;
  const u32 vertices = buffer->getVertexCount();
  // A triangle with an index past the vertex count fails the sample instead of reading outside the
  // buffer.
  if (indices[first] >= vertices || indices[first + 1] >= vertices || indices[first + 2] >= vertices) return false;
  const irr::core::vector3df &a = buffer->getPosition(indices[first]), &b = buffer->getPosition(indices[first + 1]),
                             &c = buffer->getPosition(indices[first + 2]);
  // The square root spreads points evenly over the triangle's area; the weights 1-s, s(1-v) and sv
  // sum to 1.
  const f32 s = std::sqrt(draw()), v = draw();
  const irr::core::vector3df p = a * (1 - s) + b * (s * (1 - v)) + c * (s * v);
  position = {p.X, p.Y, p.Z, 1};
  return true;
}

// The local birth position and nozzle direction; false when the nozzle has nothing to give.
bool sampleNozzle(SGvFxEmitterData& d, SGvVec4& position, SGvVec4& direction) {
  const f32* size = d.GeneratorSize;
  switch (d.Nozzle) {
    // Uniform in a box of GeneratorSize centred on the origin; the direction points away from the
    // centre.
    case EGVNZ_BOX: {
      const f32 x = draw() - 0.5f, y = draw() - 0.5f, z = draw() - 0.5f;
      position = {x * size[0], y * size[1], z * size[2], 1};
      direction = normalised(position);
      return true;
    }
    case EGVNZ_SPHERE: {
      const SGvVec4 d3 = normalised(randomDirection());
      // The radius reaches half the size, so a size of 2 gives points out to radius 1.
      const f32 r = draw() * 0.5f;
      position = {d3.X * r * size[0], d3.Y * r * size[1], d3.Z * r * size[2], 1};
      direction = normalised(position);
      return true;
    }
    case EGVNZ_MESH_VERTICES: {
      SGvVec4 normal;
      if (!nextMeshVertex(d, position, normal)) return false;
      // The vertex position serves as the direction, so particles leave away from the mesh origin.
      direction = {position.X, position.Y, position.Z, 0};
      return true;
    }
    case EGVNZ_MESH_NORMALS:
      return nextMeshVertex(d, position, direction);
    case EGVNZ_MESH_SURFACE:
      if (!meshSurfacePoint(d, position)) return false;
      direction = normalised(position);
      return true;
    default:
      return false;
  }
}

SGvParticle* bear(SGvFxEmitterData& d, f32 now) {
  SGvParticle* p = take(d.Pool);
  if (!p) return nullptr;
  p->Birth = now;
  p->Death = now + lifeOf(d);
  p->SortKey = 0;
  return p;
}

// The world velocity of a new particle from its nozzle direction.
SGvVec4 birthVelocity(const SGvFxEmitterData& d, SGvVec4 direction) {
  // Explosion along the nozzle direction, Vibration along a random one, plus the constant
  // Velocity, turned into world space by W = 0.
  const SGvVec4 local = normalised(direction) * d.Explosion + normalised(randomDirection()) * d.Vibration + d.Velocity;
  return transformed(d.Transform, SGvVec4{local.X, local.Y, local.Z, 0});
}

// Where the emitter moved since the last emission, and what it then passed on.
void advancePath(SGvFxEmitterData& d, SGvVec4& delta, SGvVec4& inherited, SGvVec4& deltaInherited) {
  const SGvVec4 now = translation(d);
  // delta is the previous minus the current position; emitFromNozzle adds it times i/count,
  // spreading one step's births back along the path the emitter covered.
  delta = d.PreviousPosition - now;
  d.PreviousPosition = now;
  // The ParentMotion share of the measured emitter velocity; deltaInherited spreads its change
  // over a step's births in the same way.
  inherited = d.EmitterVelocity * d.ParentMotion;
  deltaInherited = d.PreviousInherited - inherited;
  d.PreviousInherited = inherited;
}

u32 emitFromNozzle(SGvFxEmitterData& d, f32 now, f32 dt, u32 allowed) {
  const u32 count = birthCount(d, dt, allowed);
  SGvVec4 delta, inherited, deltaInherited;
  advancePath(d, delta, inherited, deltaInherited);
  u32 emitted = 0;
  for (u32 i = 0; i < count; ++i) {
    SGvVec4 local, direction;
    // A dry pool or an empty nozzle ends the loop, so fewer than count may be emitted.
    if (!d.Pool || !d.Pool->Free || !sampleNozzle(d, local, direction)) break;
    SGvParticle* p = bear(d, now);
    appendLive(d, p);
    // With 4 births f is 0, 0.25, 0.5 and 0.75 of the way back to the previous position.
    const f32 f = static_cast<f32>(i) / static_cast<f32>(count);
    p->Position = transformed(d.Transform, local) + delta * f;
    p->Velocity = birthVelocity(d, direction) + inherited + deltaInherited * f;
    ++emitted;
  }
  return emitted;
}

// The parent particle a child of nozzle 5 or 6 starts from: the next of the parent's live
// ring (continuing where the last update stopped) or of its dead list.
const SGvParticle* parentSource(SGvFxEmitterData& d, const SGvParticle*& cursor) {
  const SGvFxEmitterData& parent = *d.Parent;
  if (d.Nozzle == EGVNZ_PARENT_DEATHS) {
    // Deaths walk the parent's dead list from its head, one dead particle per child, starting anew
    // each update.
    cursor = cursor && cursor->Next ? cursor->Next : parent.Dead;
    return cursor;
  }
  if (!parent.Live) return nullptr;
  if (!cursor) {
    // ParentCursorCount holds how far into the parent's ring the last update got; past the
    // parent's population it restarts at the first particle.
    if (d.ParentCursorCount >= parent.AliveCount) d.ParentCursorCount = 0;
    cursor = parent.Live->Next;
    for (u32 skip = 0; skip < d.ParentCursorCount; ++skip) cursor = cursor->Next;
  } else {
    // After the last particle the walk wraps to the first, so more children than parents reuse
    // parents in turn.
    cursor = cursor == parent.Live ? parent.Live->Next : cursor->Next;
  }
  // The count is the cursor's 1-based place in the ring: 1 at the first particle.
  d.ParentCursorCount = cursor == parent.Live->Next ? 1 : d.ParentCursorCount + 1;
  return cursor;
}

u32 emitFromParent(SGvFxEmitterData& d, f32 now, f32 dt, u32 allowed) {
  SGvVec4 delta, inherited, deltaInherited;
  // Runs before the Parent test so the stored position stays current while there is no parent.
  advancePath(d, delta, inherited, deltaInherited);
  if (!d.Parent) return 0;
  u32 count = 0;
  if (d.Nozzle == EGVNZ_PARENT_DEATHS) {
    d.BirthRemainder = 0;
    // Each parent death yields BirthRate / 30 children: 60 deaths at rate 15 give 30.
    const f32 wanted = static_cast<f32>(d.Parent->DeadCount) * d.BirthRate / 30.f;
    const u32 bound = std::min(allowed, d.Pool ? d.Pool->FreeCount : 0u);
    count = !(wanted > 0) ? 0 : wanted >= static_cast<f32>(bound) ? bound : static_cast<u32>(wanted);
  } else {
    count = birthCount(d, dt, allowed);
  }
  const SGvParticle* cursor = nullptr;
  u32 emitted = 0;
  for (; emitted < count; ++emitted) {
    const SGvParticle* source = parentSource(d, cursor);
    if (!source) break;
    SGvParticle* p = bear(d, now);
    if (!p) break;
    appendLive(d, p);
    p->Position = source->Position;
    // The child starts at the parent particle; the parent's velocity serves as the nozzle
    // direction and adds its ParentMotion share.
    p->Velocity = birthVelocity(d, source->Velocity) + source->Velocity * d.ParentMotion;
  }
  return emitted;
}

// The curl field at a particle's position, in byte units.
SGvVec4 curlAt(const SGvCurlNoiseField& field, SGvVec4 position, f32 frequency) {
  const f32 p[3] = {position.X * frequency, position.Y * frequency, position.Z * frequency};
  f32 c[3];
  gvSampleCurlNoise(field, p, c);
  return {c[0], c[1], c[2], 0};
}

// Merge sort of a null-terminated list, largest sort key first.
SGvParticle* sortedFarFirst(SGvParticle* list, u32 length) {
  if (length < 2) return list;
  SGvParticle* middle = list;
  // Stops on the last node of the first half: length 5 splits into 2 and 3.
  for (u32 i = 1; i < length / 2; ++i) middle = middle->Next;
  SGvParticle* second = middle->Next;
  middle->Next = nullptr;
  SGvParticle* a = sortedFarFirst(list, length / 2);
  SGvParticle* b = sortedFarFirst(second, length - length / 2);
  // A node on the stack heads the merged list, so the first element needs no special case.
  SGvParticle head;
  SGvParticle* tail = &head;
  while (a && b) {
    // Ties take from a, the first half, so equal keys keep their order.
    SGvParticle*& from = a->SortKey >= b->SortKey ? a : b;
    tail->Next = from;
    tail = from;
    from = from->Next;
  }
  tail->Next = a ? a : b;
  return head.Next;
}

// One motion step over the live particles; the terms are chosen once per update, so the loop
// carries no tests for them.
template <bool kRandom, bool kCurl, bool kResist, bool kGravity, bool kSort>
void move(SGvFxEmitterData& d, f32 now, f32 dt) {
  // The ring is opened and rebuilt: dead particles are pushed on Dead, survivors appended back in
  // their old order.
  SGvParticle* p = openRing(d);
  u32 alive = 0;
  const f32 jitter = d.RandomVelocity * 0.05f;
  // Scaled by dt and added to positions, so curl noise moves particles directly rather than
  // changing their velocity.
  const f32 curlScale = d.CurlNoisePower * 0.04f * dt;
  // A damping past the whole velocity in one step would reverse it and grow without bound.
  const f32 damping = std::min(d.Resistance / d.Weight * dt, 1.f);
  const SGvVec4 fall = d.Gravity * dt;
  const SGvCurlNoiseField& field = gvCurlNoise();
  while (p) {
    SGvParticle* next = p->Next;
    // Only a death time strictly before now kills, so a particle dying exactly now moves once
    // more.
    if (p->Death < now) {
      p->Next = d.Dead;
      d.Dead = p;
      ++d.DeadCount;
      p = next;
      continue;
    }
    if constexpr (kRandom) {
      // The draw order z, y, x is part of the random sequence; changing it changes every later
      // draw for the same seed.
      const f32 z = draw() - 0.5f, y = draw() - 0.5f, x = draw() - 0.5f;
      p->Velocity = p->Velocity + SGvVec4{x, y, z, 0} * jitter;
    }
    if constexpr (kCurl) p->Position = p->Position + curlAt(field, p->Position, d.CurlNoiseFrequency) * curlScale;
    // Keeps 1 - damping of the velocity: resistance 2, weight 1 and dt 0.1 keep 80% each step.
    if constexpr (kResist) p->Velocity = p->Velocity - p->Velocity * damping;
    if constexpr (kGravity) p->Velocity = p->Velocity + fall;
    // Velocity changes first, then the position moves by the new velocity.
    p->Position = p->Position + p->Velocity * dt;
    if constexpr (kSort) {
      // Squared distance to the eye orders particles the same as distance, without a square root.
      const SGvVec4 e = p->Position - d.EyePosition;
      p->SortKey = e.X * e.X + e.Y * e.Y + e.Z * e.Z + e.W * e.W;
    }
    appendLive(d, p);
    ++alive;
    p = next;
  }
  d.AliveCount = alive;
}

using MoveStep = void (*)(SGvFxEmitterData&, f32, f32);

// Bit 0 of the index selects random, 1 curl, 2 resistance, 3 gravity, 4 sort; runMotion builds the
// same bits.
template <std::size_t... I>
constexpr auto moveTable(std::index_sequence<I...>) {
  return std::array<MoveStep, sizeof...(I)>{
      &move<(I & 1) != 0, (I & 2) != 0, (I & 4) != 0, (I & 8) != 0, (I & 16) != 0>...};
}

constexpr auto kMoveSteps = moveTable(std::make_index_sequence<32>());

void runMotion(SGvFxEmitterData& d, f32 now, f32 dt) {
  // A term runs only when its setting is non-zero and finite, so the loop skips its work entirely
  // otherwise.
  const bool random = d.RandomVelocity != 0 && std::isfinite(d.RandomVelocity);
  const bool curl = d.CurlNoisePower != 0 && std::isfinite(d.CurlNoisePower * d.CurlNoiseFrequency);
  // A weight of 0 gives an infinite or NaN damping, which turns resistance off.
  const f32 damping = d.Resistance / d.Weight;
  const bool resist = d.Resistance != 0 && std::isfinite(damping);
  const bool gravity = d.Gravity.X != 0 || d.Gravity.Y != 0 || d.Gravity.Z != 0;
  const std::size_t variant = (random ? 1u : 0u) | (curl ? 2u : 0u) | (resist ? 4u : 0u) | (gravity ? 8u : 0u) |
                              (d.SortByDistance ? 16u : 0u);
  kMoveSteps[variant](d, now, dt);
  // The rebuilt ring is opened, sorted farthest first and appended back, so Live->Next becomes the
  // farthest particle.
  if (d.SortByDistance && d.AliveCount > 1) {
    SGvParticle* first = sortedFarFirst(openRing(d), d.AliveCount);
    while (first) {
      SGvParticle* next = first->Next;
      appendLive(d, first);
      first = next;
    }
  }
}

}  // namespace

void gvSetParticleRandomState(u32 state) { randomState = state; }

u32 gvParticleRandom15() {
  // Bits 16 to 30 of the new state give a value in 0..32767.
  randomState = randomState * 214013u + 2531011u;
  return (randomState >> 16) & 0x7fff;
}

// Null until a shared init, and again once the last shared user releases.
const SGvParticlePool* gvSharedParticlePool() { return sharedPool; }

// Registered so that the release of any emitter can clear the Parent pointers that point to this
// data.
CGvFxEmitter::CGvFxEmitter() { emitters.push_back(&data_); }

CGvFxEmitter::~CGvFxEmitter() {
  release();
  emitters.erase(std::remove(emitters.begin(), emitters.end(), &data_), emitters.end());
}

bool CGvFxEmitter::init(u32 count, bool shared) {
  // A second init first drops the previous pool, particles and nozzle mesh.
  release();
  if (shared) {
    if (!sharedPool) {
      gvLog(GVLOG_DEBUG, "CGvFxEmitter: Allocate Shared ParticleBuffer");
      sharedPool = createPool(kGvSharedParticlePoolSize);
    }
    if (!sharedPool) return false;
    // Each shared user holds one reference; release destroys the pool on the last.
    ++sharedPool->References;
    data_.Pool = sharedPool;
    data_.UsesSharedPool = 1;
    return true;
  }
  // count 0 asks for the default size; sizes above the private maximum fail without allocating.
  const u32 size = count == 0 ? kGvDefaultPrivatePoolSize : count;
  data_.Pool = size <= kGvMaxPrivatePoolSize ? createPool(size) : nullptr;
  if (!data_.Pool) gvLog(GVLOG_ERROR, "CGvFxEmitter::init cannot make a pool of %u particles", size);
  return data_.Pool != nullptr;
}

void CGvFxEmitter::release() {
  if (data_.NozzleMesh) data_.NozzleMesh->drop();
  data_.NozzleMesh = nullptr;
  for (SGvFxEmitterData* other : emitters)
    if (other->Parent == &data_) other->Parent = nullptr;
  data_.Parent = nullptr;
  if (!data_.Pool) return;
  // Particles go back before the pool may be destroyed, so a shared pool's free count stays right
  // for the other emitters.
  clearParticles(data_);
  if (data_.UsesSharedPool) {
    if (--sharedPool->References == 0) {
      destroyPool(sharedPool);
      sharedPool = nullptr;
    }
  } else {
    destroyPool(data_.Pool);
  }
  data_.Pool = nullptr;
  data_.UsesSharedPool = 0;
}

void CGvFxEmitter::reset() {
  clearParticles(data_);
  // EmittedCount restarts too, so ParticleLimit allows a full new run.
  data_.EmittedCount = 0;
}

void CGvFxEmitter::resetIfShared() {
  if (data_.UsesSharedPool) reset();
}

void CGvFxEmitter::update(u32 timeMs) {
  SGvFxEmitterData& d = data_;
  if (!d.Pool) return;
  // A deaths child reads this dead list, so it has to update after this emitter's update and
  // before its next one.
  giveBack(d.Pool, d.Dead);
  d.Dead = nullptr;
  d.DeadCount = 0;
  // Time going back (a viewer scrubbing) starts the emitter afresh rather than taking the
  // wrapped difference as a huge step.
  if (d.LastTime != 0 && timeMs < d.LastTime) reset();
  // The first update, and the first after a reset, only record time and position; nothing is
  // emitted or moved.
  if (d.LastTime == 0) {
    d.LastTime = d.MotionSampleTime = timeMs;
    d.MotionSamplePosition = d.PreviousPosition = translation(d);
    return;
  }
  const u32 dtMs = timeMs - d.LastTime;
  d.LastTime = timeMs;
  // Velocity is measured over more than 10 ms: 0.5 units in 20 ms gives 25 units per second.
  if (timeMs - d.MotionSampleTime > 10) {
    const f32 factor = 1000.f / static_cast<f32>(timeMs - d.MotionSampleTime);
    const SGvVec4 position = translation(d);
    d.EmitterVelocity = (position - d.MotionSamplePosition) * factor;
    d.MotionSamplePosition = position;
    d.MotionSampleTime = timeMs;
  }
  const f32 now = static_cast<f32>(timeMs) / 1000.f, dt = static_cast<f32>(dtMs) / 1000.f;
  // A limit of 0 means unlimited; otherwise what is left of it, and 0 once reached, which stops
  // emission until reset.
  const u32 allowed = d.ParticleLimit == 0 ? ~0u : d.EmittedCount < d.ParticleLimit ? d.ParticleLimit - d.EmittedCount : 0;
  if (allowed > 0) {
    const bool fromParent = d.Nozzle == EGVNZ_PARENT_PARTICLES || d.Nozzle == EGVNZ_PARENT_DEATHS;
    d.EmittedCount += fromParent ? emitFromParent(d, now, dt, allowed) : emitFromNozzle(d, now, dt, allowed);
  }
  // Motion runs even when nothing is emitted, so existing particles keep moving and dying.
  runMotion(d, now, dt);
}

// Placed by hand at rest, with no drawn lifetime, and not counted in EmittedCount, so the limit
// leaves it out.
bool CGvFxEmitter::addParticle(f32 x, f32 y, f32 z, f32 birth, f32 death) {
  SGvParticle* p = take(data_.Pool);
  if (!p) return false;
  p->Position = {x, y, z, 1};
  p->Velocity = {};
  p->Birth = birth;
  p->Death = death;
  p->SortKey = 0;
  appendLive(data_, p);
  ++data_.AliveCount;
  return true;
}

// Writes from the first particle to the last: position, birth, death, 0, then velocity, with a
// stride of kGvParticleFloats; returns the number written, at most max.
u32 CGvFxEmitter::copyParticles(f32* out, u32 max) const {
  if (!data_.Live || !out) return 0;
  u32 written = 0;
  const SGvParticle* p = data_.Live->Next;
  for (; written < max; ++written, out += kGvParticleFloats) {
    out[0] = p->Position.X, out[1] = p->Position.Y, out[2] = p->Position.Z;
    out[3] = p->Birth, out[4] = p->Death, out[5] = 0;
    out[6] = p->Velocity.X, out[7] = p->Velocity.Y, out[8] = p->Velocity.Z;
    if (p == data_.Live) return written + 1;
    p = p->Next;
  }
  return written;
}

void CGvFxEmitter::setBirthRate(f32 rate) { data_.BirthRate = finiteOr(rate, 0); }
void CGvFxEmitter::setGeneratorSize(f32 x, f32 y, f32 z) {
  data_.GeneratorSize[0] = finiteOr(x, 0), data_.GeneratorSize[1] = finiteOr(y, 0), data_.GeneratorSize[2] = finiteOr(z, 0);
}
// Weight is stored as given; a zero or non-finite weight turns resistance off in runMotion.
void CGvFxEmitter::setWeight(f32 weight, f32 range) { data_.Weight = weight, data_.WeightRange = range; }
void CGvFxEmitter::setParticleSize(f32 size, f32 range) { data_.ParticleSize = size, data_.ParticleSizeRange = range; }
void CGvFxEmitter::setResistance(f32 resistance, f32 range) {
  data_.Resistance = finiteOr(resistance, 0), data_.ResistanceRange = range;
}
void CGvFxEmitter::setLifeTime(f32 seconds, f32 range) {
  data_.LifeTime = finiteOr(seconds, 0), data_.LifeTimeRange = finiteOr(range, 0);
}
void CGvFxEmitter::setVelocity(f32 x, f32 y, f32 z) { data_.Velocity = {finiteOr(x, 0), finiteOr(y, 0), finiteOr(z, 0), 0}; }
void CGvFxEmitter::setExplosion(f32 speed) { data_.Explosion = finiteOr(speed, 0); }
void CGvFxEmitter::setVibration(f32 speed, f32 range) { data_.Vibration = finiteOr(speed, 0), data_.VibrationRange = range; }
void CGvFxEmitter::setGravity(f32 x, f32 y, f32 z) { data_.Gravity = {finiteOr(x, 0), finiteOr(y, 0), finiteOr(z, 0), 0}; }
void CGvFxEmitter::setParentMotion(f32 share) { data_.ParentMotion = finiteOr(share, 0); }
void CGvFxEmitter::setRandomVelocity(f32 jitter) { data_.RandomVelocity = finiteOr(jitter, 0); }
void CGvFxEmitter::setCurlNoisePower(f32 power) { data_.CurlNoisePower = finiteOr(power, 0); }
void CGvFxEmitter::setCurlNoiseFrequency(f32 frequency) { data_.CurlNoiseFrequency = finiteOr(frequency, 0); }

void CGvFxEmitter::setTransform(const irr::core::matrix4& transform) {
  std::copy(transform.pointer(), transform.pointer() + 16, data_.Transform);
}

void CGvFxEmitter::setEyePosition(f32 x, f32 y, f32 z) { data_.EyePosition = {x, y, z, 1}; }

void CGvFxEmitter::setNozzleMesh(irr::scene::IMesh* mesh) {
  // Grab before drop, so setting the same mesh again keeps it alive.
  if (mesh) mesh->grab();
  if (data_.NozzleMesh) data_.NozzleMesh->drop();
  data_.NozzleMesh = mesh;
  data_.MeshBuffer = data_.MeshVertex = 0;
}

void CGvFxEmitter::setParentEmitter(IGvFxEmitter* parent) {
  // An emitter is never its own parent: it would walk the ring it is appending to.
  data_.Parent = parent && &parent->getData() != &data_ ? &parent->getData() : nullptr;
  // The parent ring cursor restarts at the first particle.
  data_.ParentCursorCount = 0;
}

// Piecewise linear over age: the first key's value before it, the last key's value after it, a
// blend between; keys at 0 and 2 with values 0 and 1 give 0.25 at age 0.5.
void gvEvaluateHyperVoxelGradient(const SGvHyperVoxelGradient& g, f32 age, const f32 fallback[4], f32 out[4]) {
  // Clamping means at most kGvHyperVoxelMaxKeys keys are read, and a negative count acts as none.
  const s32 count = std::clamp<s32>(g.KeyCount, 0, static_cast<s32>(kGvHyperVoxelMaxKeys));
  if (count == 0) {
    std::copy(fallback, fallback + 4, out);
    return;
  }
  const SGvHyperVoxelKey* keys = g.Keys;
  // The negated test also sends a NaN age to the first key.
  if (!(age > keys[0].Position)) {
    std::copy(keys[0].Value, keys[0].Value + 4, out);
    return;
  }
  for (s32 k = 1; k < count; ++k) {
    if (age <= keys[k].Position) {
      const f32 span = keys[k].Position - keys[k - 1].Position;
      // Keys at the same position (span 0) jump straight to the later key's value.
      const f32 t = span > 0 ? (age - keys[k - 1].Position) / span : 1.f;
      for (int c = 0; c < 4; ++c) out[c] = keys[k - 1].Value[c] + (keys[k].Value[c] - keys[k - 1].Value[c]) * t;
      return;
    }
  }
  std::copy(keys[count - 1].Value, keys[count - 1].Value + 4, out);
}

}  // namespace gv
