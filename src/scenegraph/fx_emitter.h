#pragma once
// Particle emitters: the simulation behind the particle scene nodes, kept free of drawing so it
// runs and is tested on its own. An emitter births particles at a nozzle (a box, a sphere, a
// mesh's vertices, normals or surface, or another emitter's live or dying particles), moves
// them each update under velocity, random jitter, the curl-noise field, resistance and
// gravity, and kills them at the end of their life. Particles come from pools made once (a
// process-wide shared pool, or one per emitter), so nothing is allocated per frame and the
// pool bounds what any birth rate can ask for. Positions and velocities are in world space.
#include <irrlicht.h>

#include <cstddef>

#include "scenegraph/surface.h"

namespace gv {

struct alignas(16) SGvVec4 {
  f32 X = 0, Y = 0, Z = 0, W = 0;
};

struct alignas(64) SGvParticle {
  SGvParticle* Next = nullptr;  // the live ring, the dead list or the pool's free list
  f32 Birth = 0;                // seconds
  f32 Death = 0;                // seconds; alive while Death >= now
  f32 SortKey = 0;              // squared distance from the eye, when sorting
  SGvVec4 Position;             // W 1 at birth
  SGvVec4 Velocity;             // W 0 at birth; units per second
};

// A block of particles made once, with its free list.
struct SGvParticlePool {
  SGvParticle* Block = nullptr;
  u32 Size = 0;
  SGvParticle* Free = nullptr;
  u32 FreeCount = 0;
  u32 References = 0;  // emitters using the shared pool
};

constexpr u32 kGvSharedParticlePoolSize = 262144;
constexpr u32 kGvDefaultPrivatePoolSize = 65536;
// Larger private pools are refused (the size comes from meshes and scripts).
constexpr u32 kGvMaxPrivatePoolSize = 1u << 22;

enum EGvNozzle : s32 {
  EGVNZ_BOX = 0,
  EGVNZ_SPHERE = 1,
  EGVNZ_MESH_VERTICES = 2,
  EGVNZ_MESH_NORMALS = 3,
  EGVNZ_MESH_SURFACE = 4,
  EGVNZ_PARENT_PARTICLES = 5,
  EGVNZ_PARENT_DEATHS = 6,
};

struct SGvFxEmitterData {
  f32 BirthRate = 100;
  f32 GeneratorSize[3] = {1, 1, 1};
  u32 ParticleLimit = 0;  // 0: no limit
  f32 Weight = 1, WeightRange = 0;
  f32 ParticleSize = 0, ParticleSizeRange = 0;
  f32 Resistance = 1, ResistanceRange = 0;
  f32 LifeTime = 2, LifeTimeRange = 0;
  SGvVec4 Velocity;  // local frame
  f32 Explosion = 0;
  f32 Vibration = 0, VibrationRange = 0;
  SGvVec4 Gravity;  // world space
  f32 ParentMotion = 1;
  f32 RandomVelocity = 0;
  f32 CurlNoisePower = 0;
  f32 CurlNoiseFrequency = 4;
  f32 Transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  SGvVec4 EyePosition{0, 0, 0, 1};
  u8 SortByDistance = 0;
  s32 Nozzle = EGVNZ_BOX;
  irr::scene::IMesh* NozzleMesh = nullptr;  // grabbed
  s32 MeshBuffer = 0, MeshVertex = 0;
  SGvFxEmitterData* Parent = nullptr;
  u8 UsesSharedPool = 0;
  SGvParticlePool* Pool = nullptr;
  u32 LastTime = 0;  // ms; 0: never updated
  SGvVec4 MotionSamplePosition;
  u32 MotionSampleTime = 0;
  SGvVec4 EmitterVelocity;
  SGvVec4 PreviousPosition;
  SGvVec4 PreviousInherited;
  f32 BirthRemainder = 0;
  SGvParticle* Live = nullptr;  // the last particle of the live ring
  u32 AliveCount = 0;
  u32 EmittedCount = 0;
  u32 ParentCursorCount = 0;  // how far nozzle 5 has walked the parent's ring
  SGvParticle* Dead = nullptr;  // died in the last update; freed at the next
  u32 DeadCount = 0;
};

class IGvFxEmitter {
 public:
  virtual ~IGvFxEmitter() = default;
  virtual void setBirthRate(f32 rate) = 0;
  virtual void setGeneratorSize(f32 x, f32 y, f32 z) = 0;
  virtual void setParticleLimit(u32 limit) = 0;
  virtual void setWeight(f32 weight, f32 range) = 0;
  virtual void setParticleSize(f32 size, f32 range) = 0;
  virtual void setResistance(f32 resistance, f32 range) = 0;
  virtual void setLifeTime(f32 seconds, f32 range) = 0;
  virtual void setVelocity(f32 x, f32 y, f32 z) = 0;
  virtual void setExplosion(f32 speed) = 0;
  virtual void setVibration(f32 speed, f32 range) = 0;
  virtual void setGravity(f32 x, f32 y, f32 z) = 0;
  virtual void setParentMotion(f32 share) = 0;
  virtual void setRandomVelocity(f32 jitter) = 0;
  virtual void setCurlNoisePower(f32 power) = 0;
  virtual void setCurlNoiseFrequency(f32 frequency) = 0;
  virtual void setTransform(const irr::core::matrix4& transform) = 0;
  virtual void setEyePosition(f32 x, f32 y, f32 z) = 0;
  virtual void setSortByDistance(bool sort) = 0;
  virtual void setNozzle(s32 nozzle) = 0;
  virtual void setNozzleMesh(irr::scene::IMesh* mesh) = 0;
  virtual void setParentEmitter(IGvFxEmitter* parent) = 0;
  virtual u32 getAliveCount() const = 0;
  // All particles back to the pool, counts to 0; the next update starts afresh.
  virtual void reset() = 0;
  virtual void resetEmittedCount() = 0;
  virtual SGvFxEmitterData& getData() = 0;
};

// Floats per particle written by copyParticles: position x, y, z, birth, death, 0, velocity x, y, z.
constexpr u32 kGvParticleFloats = 9;

class CGvFxEmitter : public IGvFxEmitter {
 public:
  CGvFxEmitter();
  ~CGvFxEmitter() override;
  CGvFxEmitter(const CGvFxEmitter&) = delete;
  CGvFxEmitter& operator=(const CGvFxEmitter&) = delete;

  // shared: the process-wide pool; otherwise a pool of `count` particles (65536 for 0). False
  // when the pool cannot be had (the emitter then emits nothing).
  bool init(u32 count, bool shared);
  // One step at the engine time in milliseconds. Non-finite or out-of-range settings never
  // give non-finite positions: they emit nothing or leave the motion term out.
  void update(u32 timeMs);
  // A particle at (x, y, z) living from birth to death (seconds); false when the pool is empty.
  bool addParticle(f32 x, f32 y, f32 z, f32 birth, f32 death);
  // Up to `max` live particles, first to last, kGvParticleFloats each; returns how many.
  u32 copyParticles(f32* out, u32 max) const;
  // Particles back to their pool (a shared pool is dropped, a private one freed).
  void release();
  // Clears the particles only for shared-pool emitters (hiding a node); private ones keep theirs.
  void resetIfShared();

  void setBirthRate(f32 rate) override;
  void setGeneratorSize(f32 x, f32 y, f32 z) override;
  void setParticleLimit(u32 limit) override { data_.ParticleLimit = limit; }
  void setWeight(f32 weight, f32 range) override;
  void setParticleSize(f32 size, f32 range) override;
  void setResistance(f32 resistance, f32 range) override;
  void setLifeTime(f32 seconds, f32 range) override;
  void setVelocity(f32 x, f32 y, f32 z) override;
  void setExplosion(f32 speed) override;
  void setVibration(f32 speed, f32 range) override;
  void setGravity(f32 x, f32 y, f32 z) override;
  void setParentMotion(f32 share) override;
  void setRandomVelocity(f32 jitter) override;
  void setCurlNoisePower(f32 power) override;
  void setCurlNoiseFrequency(f32 frequency) override;
  void setTransform(const irr::core::matrix4& transform) override;
  void setEyePosition(f32 x, f32 y, f32 z) override;
  void setSortByDistance(bool sort) override { data_.SortByDistance = sort ? 1 : 0; }
  void setNozzle(s32 nozzle) override { data_.Nozzle = nozzle; }
  void setNozzleMesh(irr::scene::IMesh* mesh) override;
  void setParentEmitter(IGvFxEmitter* parent) override;
  u32 getAliveCount() const override { return data_.AliveCount; }
  void reset() override;
  void resetEmittedCount() override { data_.EmittedCount = 0; }
  SGvFxEmitterData& getData() override { return data_; }
  const SGvFxEmitterData& getData() const { return data_; }

 private:
  SGvFxEmitterData data_;
};

// The process-wide random state of the particles (a linear congruential generator, 15-bit
// draws): seeded by tests for fixed sequences.
void gvSetParticleRandomState(u32 state);
u32 gvParticleRandom15();

// The shared pool while some emitter uses it, else null.
const SGvParticlePool* gvSharedParticlePool();

// A gradient's value at a particle age in seconds: linear between keys, the first key's value
// before it and the last key's after it; `fallback` when the gradient has no keys.
void gvEvaluateHyperVoxelGradient(const SGvHyperVoxelGradient& gradient, f32 age, const f32 fallback[4],
                                  f32 out[4]);

}  // namespace gv
