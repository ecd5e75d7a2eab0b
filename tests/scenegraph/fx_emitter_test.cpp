// Particle emitters without drawing: births over time, each motion term against trajectories
// worked out by hand, nozzle shapes, pools and limits, gradients, and bad settings.
#include "scenegraph/fx_emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/runtime/curl_noise.h"

namespace gv {
namespace {

using irr::core::vector3df;

// Reads only some of the kGvParticleFloats packed per particle: 0–2 are position, 3 birth, 4 death
// and 6–8 velocity.
struct Particle {
  vector3df Position;
  f32 Birth, Death;
  vector3df Velocity;
};

std::vector<Particle> particlesOf(const CGvFxEmitter& emitter) {
  // Room for eight more than the alive count, so the copy is never cut short. `copyParticles`
  // returns how many it wrote.
  std::vector<f32> raw(static_cast<std::size_t>(emitter.getData().AliveCount + 8) * kGvParticleFloats);
  const u32 n = emitter.copyParticles(raw.data(), emitter.getData().AliveCount + 8);
  std::vector<Particle> out;
  for (u32 i = 0; i < n; ++i) {
    const f32* p = &raw[i * kGvParticleFloats];
    out.push_back({{p[0], p[1], p[2]}, p[3], p[4], {p[6], p[7], p[8]}});
  }
  return out;
}

void expectNear(const vector3df& actual, const vector3df& expected, f32 tolerance = 1e-4f) {
  EXPECT_NEAR(actual.X, expected.X, tolerance);
  EXPECT_NEAR(actual.Y, expected.Y, tolerance);
  EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

// An emitter on a private pool with every motion term off: resistance (on by default) too.
struct Emitter : CGvFxEmitter {
  explicit Emitter(u32 pool = 1024) {
    init(pool, false);
    setResistance(0, 0);
    setGeneratorSize(0, 0, 0);
    setLifeTime(100, 0);
  }
};

class FxEmitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed seed makes random draws repeat from run to run. Releasing the curl field stops a
    // field left by an earlier test from acting here.
    gvSetParticleRandomState(12345);
    gvReleaseCurlNoise();
  }
  void TearDown() override { gvReleaseCurlNoise(); }
};

// One particle born at the second update (t = 1 s, dt = 0.5 s) with the given set-up, then
// the updates at `times`; the particle's state after each.
std::vector<Particle> trajectory(Emitter& e, std::initializer_list<u32> times) {
  // The first update only sets the time base and emits nothing. At rate 2, the step from 500 to
  // 1000 ms gives 2 × 0.5 = 1 particle, and the limit of 1 stops any more.
  e.setBirthRate(2);  // 2 per second over 0.5 s: exactly one
  e.setParticleLimit(1);
  e.update(500);
  std::vector<Particle> states;
  for (u32 t : times) {
    e.update(t);
    // Stops early if the particle died or was never born, so the caller's size check fails.
    if (e.getAliveCount() != 1) return states;
    states.push_back(particlesOf(e)[0]);
  }
  return states;
}

TEST_F(FxEmitterTest, EachMotionTermFollowsItsHandWorkedTrajectory) {
  // dt is 0.5 s, and a newborn is moved for its birth step. Velocity: x = 0.5 × (1, 2, 3).
  // Gravity: v = -10 × 0.5 = -5, then x = -2.5; the next step gives v = -10 and x = -7.5.
  // Resistance over weight: v is multiplied by 1 - r × dt / w = 0.75, so 8 → 6 (x = 3), then 6 →
  // 4.5 (x = 5.25).
  struct Case {
    const char* name;
    void (*setUp)(Emitter&);
    vector3df positions[2];  // after the updates at 1000 and 1500 ms
    vector3df velocities[2];
  } cases[] = {
      {"velocity", [](Emitter& e) { e.setVelocity(1, 2, 3); },
       {{0.5f, 1, 1.5f}, {1, 2, 3}}, {{1, 2, 3}, {1, 2, 3}}},
      // v += g dt before x += v dt.
      {"gravity", [](Emitter& e) { e.setGravity(0, -10, 0); },
       {{0, -2.5f, 0}, {0, -7.5f, 0}}, {{0, -5, 0}, {0, -10, 0}}},
      // Resistance 1, weight 1, dt 0.5: a velocity of 10 halves before the position moves.
      {"resistance", [](Emitter& e) { e.setVelocity(10, 0, 0); e.setResistance(1, 0); },
       {{2.5f, 0, 0}, {3.75f, 0, 0}}, {{5, 0, 0}, {2.5f, 0, 0}}},
      {"resistance over weight", [](Emitter& e) { e.setVelocity(0, 0, 8); e.setResistance(1, 0); e.setWeight(2, 0); },
       {{0, 0, 3}, {0, 0, 5.25f}}, {{0, 0, 6}, {0, 0, 4.5f}}},
      // Curl field of one cell (10, 0, -5): x += c * power * 0.04 * dt, not moved by velocity.
      {"curl noise", [](Emitter& e) {
         // 10 × 2 × 0.04 × 0.5 = 0.4 along x and -5 × 2 × 0.04 × 0.5 = -0.2 along z in each step,
         // while the velocity stays zero.
         SGvCurlNoiseField f;
         f.Cells = {10, 0, -5};
         gvSetCurlNoise(f);
         e.setCurlNoisePower(2);
       },
       {{0.4f, 0, -0.2f}, {0.8f, 0, -0.4f}}, {{0, 0, 0}, {0, 0, 0}}},
      // All of them together, in their order: curl, resistance, gravity, move.
      {"together", [](Emitter& e) {
         // Step one: resistance halves 4 to 2 and gravity adds -1 to y, giving v = (2, -1, 0).
         // Position is curl (0.4, 0, -0.2) plus v × 0.5, which is (1.4, -0.5, -0.2). Step two: v =
         // (1, -0.5 - 1, 0) = (1, -1.5, 0) and x = (2.3, -1.25, -0.4).
         SGvCurlNoiseField f;
         f.Cells = {10, 0, -5};
         gvSetCurlNoise(f);
         e.setCurlNoisePower(2);
         e.setVelocity(4, 0, 0);
         e.setResistance(1, 0);
         e.setGravity(0, -2, 0);
       },
       {{1.4f, -0.5f, -0.2f}, {2.3f, -1.25f, -0.4f}}, {{2, -1, 0}, {1, -1.5f, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must start without a field, since two of them install one.
    gvReleaseCurlNoise();
    Emitter e;
    c.setUp(e);
    const std::vector<Particle> states = trajectory(e, {1000, 1500});
    ASSERT_EQ(states.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      expectNear(states[i].Position, c.positions[i]);
      expectNear(states[i].Velocity, c.velocities[i]);
    }
    // Born at the 1000 ms update, so birth 1 s and death 1 + 100 s.
    EXPECT_FLOAT_EQ(states[0].Birth, 1.f);
    EXPECT_FLOAT_EQ(states[0].Death, 101.f);
  }
}

// The generator the particles draw from, written out again to predict a draw.
struct Draws {
  u32 state;
  // A linear congruential step on 32 bits. Bits 16–30 are scaled to [0, 1].
  f32 next() {
    state = state * 214013u + 2531011u;
    return static_cast<f32>((state >> 16) & 0x7fff) / 32767.f;
  }
};

TEST_F(FxEmitterTest, RandomVelocityAddsThreeDrawsInReverseAxisOrderUnscaledByTime) {
  Emitter e;
  e.setBirthRate(0);
  e.setRandomVelocity(4);
  e.update(1000);
  ASSERT_TRUE(e.addParticle(1, 2, 3, 0, 50));
  // Re-seeding after adding the particle makes the next update's three draws predictable from seed
  // 99.
  gvSetParticleRandomState(99);
  Draws d{99};
  // The draws are taken z first, then y, then x, each centred on zero. They are scaled by 4 × 0.05
  // = 0.2 and not by dt, and the position then moves by v × 0.25 for the 250 ms step.
  const f32 z = d.next() - 0.5f, y = d.next() - 0.5f, x = d.next() - 0.5f;
  const vector3df v = vector3df(x, y, z) * (4 * 0.05f);
  e.update(1250);
  const Particle p = particlesOf(e).at(0);
  expectNear(p.Velocity, v, 1e-6f);
  expectNear(p.Position, vector3df(1, 2, 3) + v * 0.25f, 1e-6f);
}

TEST_F(FxEmitterTest, EmitterTransformPlacesAndTurnsBirthsAndPassesOnItsMotion) {
  Emitter e;
  e.setVelocity(1, 0, 0);
  irr::core::matrix4 m;
  // A 90° turn about y, applied to the emitted velocity (1, 0, 0) and then placed at (5, 0, 0).
  m.setRotationDegrees({0, 90, 0});
  m.setTranslation({5, 0, 0});
  e.setTransform(m);
  e.setParentMotion(0.5f);
  e.setBirthRate(2);
  e.update(500);
  // The emitter moves 10 units along z in 0.5 s: measured velocity (0, 0, 20), half passed on.
  m.setTranslation({5, 0, 10});
  e.setTransform(m);
  e.update(1000);
  ASSERT_EQ(e.getAliveCount(), 1u);
  vector3df turned(1, 0, 0);
  m.rotateVect(turned);
  // The velocity is the turned (1, 0, 0) plus half of the measured (0, 0, 20). The particle is
  // born at the new translation and then moved for 0.5 s.
  const vector3df velocity = turned + vector3df(0, 0, 10);
  const Particle p = particlesOf(e)[0];
  expectNear(p.Velocity, velocity);
  expectNear(p.Position, vector3df(5, 0, 10) + velocity * 0.5f);
}

TEST_F(FxEmitterTest, BirthsOfOneUpdateSpreadBackAlongTheEmittersPath) {
  Emitter e;
  e.setParentMotion(0);
  // Parent motion 0 and no velocity, so a birth's position shows only where along the path it was
  // placed.
  e.setBirthRate(4);  // two per 0.5 s
  e.update(500);
  irr::core::matrix4 m;
  m.setTranslation({8, 0, 0});
  e.setTransform(m);
  e.update(1000);
  const std::vector<Particle> ps = particlesOf(e);
  ASSERT_EQ(ps.size(), 2u);
  // The first birth is at the emitter's new place, and the second is spread back toward the old
  // one.
  expectNear(ps[0].Position, {8, 0, 0});
  expectNear(ps[1].Position, {4, 0, 0});  // half way back to where the emitter was
}

TEST_F(FxEmitterTest, BirthCountsFollowTheRateTheRemainderAndTheLimit) {
  Emitter e;
  // A 1 ms life means births do not pile up. Only EmittedCount is watched.
  e.setLifeTime(0.001f, 0);
  e.setBirthRate(30);
  e.update(1000);
  std::vector<u32> emitted;
  // Six 16 ms steps at 30/s add 0.48 each. The fraction carries over: 0.48, 0.96 and 1.44 emit
  // once and leave 0.44, then 0.92 and 1.40 emit again.
  for (u32 t = 1016; t <= 1016 * 1 + 16 * 5; t += 16) {
    const u32 before = e.getData().EmittedCount;
    e.update(t);
    emitted.push_back(e.getData().EmittedCount - before);
  }
  EXPECT_EQ(emitted, (std::vector<u32>{0, 0, 1, 0, 1, 0}));  // 0.48, 0.96, 1.44 -> 0.44, ...

  // There are fifty 20 ms steps per second after the first update. At rate 7.5, one second gives 7
  // with 0.5 carried, and three seconds give 22 of 22.5. The rate 1000 case stops at the limit of
  // 100 for good.
  struct Case {
    f32 rate;
    u32 limit;
    u32 afterOneSecond, afterThreeSeconds;
  } cases[] = {
      {50, 0, 50, 150},
      {1000, 100, 100, 100},  // stops at the limit even though particles die
      {7.5f, 0, 7, 22},
      {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    Emitter f;
    f.setLifeTime(0.1f, 0);
    f.setBirthRate(c.rate);
    f.setParticleLimit(c.limit);
    f.update(1000);
    for (u32 t = 1020; t <= 2000; t += 20) f.update(t);
    EXPECT_EQ(f.getData().EmittedCount, c.afterOneSecond);
    for (u32 t = 2020; t <= 4000; t += 20) f.update(t);
    EXPECT_EQ(f.getData().EmittedCount, c.afterThreeSeconds);
    // With a 0.1 s life, at most rate × 0.1 particles, plus one for rounding, can be alive at
    // once.
    EXPECT_LE(f.getAliveCount(), c.rate * 0.1f + 1);
  }
}

TEST_F(FxEmitterTest, ResetEmittedCountLetsALimitedEmitterEmitItsLimitAgain) {
  Emitter e;
  e.setBirthRate(1000);
  e.setParticleLimit(100);
  e.update(1000);
  e.update(1500);
  // The limit is reached within the first 0.5 s step.
  EXPECT_EQ(e.getData().EmittedCount, 100u);
  e.update(2000);
  EXPECT_EQ(e.getAliveCount(), 100u);
  // Clears only the emitted count: the 100 living particles stay, and the limit allows another
  // 100.
  e.resetEmittedCount();
  e.update(2500);
  EXPECT_EQ(e.getAliveCount(), 200u);
  // reset clears everything; the next update starts afresh and emits nothing.
  e.reset();
  EXPECT_EQ(e.getAliveCount(), 0u);
  EXPECT_EQ(e.getData().EmittedCount, 0u);
  // After reset, the 3000 ms update acts as a first update. The 100 ms step that follows at 1000/s
  // gives 100.
  e.update(3000);
  EXPECT_EQ(e.getAliveCount(), 0u);
  e.update(3100);
  EXPECT_EQ(e.getAliveCount(), 100u);
}

TEST_F(FxEmitterTest, ParticlesLiveUntilAnUpdatePassesTheirDeath) {
  Emitter e;
  e.setBirthRate(0);
  e.update(1000);
  e.addParticle(0, 0, 0, 0, 2.0f);
  e.addParticle(0, 0, 0, 0, 1.5f);
  e.update(1500);  // death equal to now survives
  EXPECT_EQ(e.getAliveCount(), 2u);
  e.update(1501);
  EXPECT_EQ(e.getAliveCount(), 1u);
  EXPECT_EQ(e.getData().DeadCount, 1u);  // kept one update for children
  e.update(1502);
  EXPECT_EQ(e.getData().DeadCount, 0u);
  // One particle is alive in the 1024-particle pool, so 1023 are free once the dead one is
  // dropped.
  EXPECT_EQ(e.getData().Pool->FreeCount, 1023u);

  // lifeTime 1 with range 4: lives spread over [0, 3], negative draws clamped to 0.
  Emitter f;
  f.setLifeTime(1, 4);
  f.setBirthRate(2000);
  f.update(1000);
  f.update(1500);
  f32 shortest = 10, longest = 0;
  int zero = 0;
  for (const Particle& p : particlesOf(f)) {
    const f32 life = p.Death - p.Birth;
    shortest = std::min(shortest, life), longest = std::max(longest, life);
    zero += life == 0;
  }
  EXPECT_EQ(shortest, 0.f);
  // About a quarter of 1000 lives are drawn negative and clamped, so well over 100 are zero.
  EXPECT_GT(zero, 100);
  EXPECT_LE(longest, 3.0001f);
  EXPECT_GT(longest, 2.9f);
}

TEST_F(FxEmitterTest, FirstUpdateAndTimeGoingBackEmitAndMoveNothing) {
  Emitter e;
  e.setBirthRate(100);
  e.setVelocity(1, 0, 0);
  e.update(1000);
  EXPECT_EQ(e.getAliveCount(), 0u);
  e.update(2000);
  EXPECT_EQ(e.getAliveCount(), 100u);
  // Going back in time sets a new time base, and the particles are cleared.
  e.update(1500);  // a scrub back: a fresh start, not a step of four billion milliseconds
  EXPECT_EQ(e.getAliveCount(), 0u);
  e.update(1600);
  // A 0.1 s step at 100/s gives 10 births, and at velocity 1 none moves more than 0.1.
  EXPECT_EQ(e.getAliveCount(), 10u);
  for (const Particle& p : particlesOf(e)) EXPECT_LE(p.Position.X, 0.1001f);
}

TEST_F(FxEmitterTest, SortingPutsTheFarthestParticleFirst) {
  Emitter e;
  e.setBirthRate(0);
  e.setSortByDistance(true);
  e.setEyePosition(0, 0, 0);
  // With no births, the 10 ms update only sorts the added particles by distance from the eye at
  // the origin.
  e.update(1000);
  const f32 xs[] = {3, -9, 1, 7, -2, 5, 0.5f};
  for (f32 x : xs) e.addParticle(x, 0, 0, 0, 100);
  e.update(1010);
  const std::vector<Particle> ps = particlesOf(e);
  ASSERT_EQ(ps.size(), 7u);
  for (std::size_t i = 1; i < ps.size(); ++i) EXPECT_GE(std::fabs(ps[i - 1].Position.X), std::fabs(ps[i].Position.X));
  EXPECT_EQ(ps[0].Position.X, -9.f);
}

// A mesh of one buffer: a unit triangle in the z = 2 plane and a lone vertex.
irr::scene::SMesh* triangleMesh() {
  // The three triangle vertices carry the normals (0,0,1), (0,1,0) and (1,0,0). The fourth vertex,
  // at (5,5,5), is in the vertex list but in no triangle.
  auto* buffer = new irr::scene::SMeshBuffer;
  const irr::video::SColor white(255, 255, 255, 255);
  buffer->Vertices.push_back(irr::video::S3DVertex(0, 0, 2, 0, 0, 1, white, 0, 0));
  buffer->Vertices.push_back(irr::video::S3DVertex(1, 0, 2, 0, 1, 0, white, 0, 0));
  buffer->Vertices.push_back(irr::video::S3DVertex(0, 1, 2, 1, 0, 0, white, 0, 0));
  buffer->Vertices.push_back(irr::video::S3DVertex(5, 5, 5, 0, 0, 1, white, 0, 0));
  for (irr::u16 i : {0, 1, 2}) buffer->Indices.push_back(i);
  auto* mesh = new irr::scene::SMesh;
  mesh->addMeshBuffer(buffer);
  buffer->drop();
  return mesh;
}

// A size of (2, 4, 1) makes the box span ±(1, 2, 0.5) and the sphere nozzle an ellipsoid with
// radii 1, 2 and 0.5. The surface nozzle uses only the triangle, so the lone vertex never appears.
TEST_F(FxEmitterTest, NozzlesBearParticlesOnTheirShape) {
  irr::scene::SMesh* mesh = triangleMesh();
  struct Case {
    s32 nozzle;
    bool (*onShape)(const vector3df& p);
  } cases[] = {
      {EGVNZ_BOX, [](const vector3df& p) { return std::fabs(p.X) <= 1 && std::fabs(p.Y) <= 2 && std::fabs(p.Z) <= 0.5f; }},
      {EGVNZ_SPHERE,
       [](const vector3df& p) { return (p.X / 2) * (p.X / 2) + (p.Y / 4) * (p.Y / 4) + p.Z * p.Z <= 0.25f + 1e-5f; }},
      {EGVNZ_MESH_SURFACE,
       [](const vector3df& p) { return std::fabs(p.Z - 2) < 1e-5f && p.X >= -1e-5f && p.Y >= -1e-5f && p.X + p.Y <= 1 + 1e-5f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nozzle);
    Emitter e;
    e.setGeneratorSize(2, 4, 1);
    e.setNozzle(c.nozzle);
    e.setNozzleMesh(mesh);
    e.setBirthRate(500);
    e.update(1000);
    e.update(2000);
    const std::vector<Particle> ps = particlesOf(e);
    ASSERT_EQ(ps.size(), 500u);
    vector3df low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (const Particle& p : ps) {
      EXPECT_TRUE(c.onShape(p.Position)) << p.Position.X << "," << p.Position.Y << "," << p.Position.Z;
      low = {std::min(low.X, p.Position.X), std::min(low.Y, p.Position.Y), std::min(low.Z, p.Position.Z)};
      high = {std::max(high.X, p.Position.X), std::max(high.Y, p.Position.Y), std::max(high.Z, p.Position.Z)};
    }
    EXPECT_GT((high - low).getLength(), 1.f);  // fills the shape, not one point
  }

  // Vertices in order, wrapping; the normal nozzle sends them along the normals.
  for (s32 nozzle : {EGVNZ_MESH_VERTICES, EGVNZ_MESH_NORMALS}) {
    Emitter e;
    e.setNozzle(nozzle);
    e.setNozzleMesh(mesh);
    e.setExplosion(3);
    e.setBirthRate(6);
    e.update(1000);
    e.update(2000);
    const std::vector<Particle> ps = particlesOf(e);
    ASSERT_EQ(ps.size(), 6u);
    const vector3df expected[] = {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {5, 5, 5}, {0, 0, 2}, {1, 0, 2}};
    const vector3df normals[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}};
    for (int i = 0; i < 6; ++i) {
      const vector3df along = nozzle == EGVNZ_MESH_NORMALS ? normals[i] : vector3df(expected[i]).normalize();
      expectNear(ps[i].Velocity, along * 3);
      // Spread back along a still emitter's path: nowhere; then moved for the step.
      expectNear(ps[i].Position, expected[i] + along * 3);
    }
  }
  mesh->drop();
}

TEST_F(FxEmitterTest, ExplosionAndVibrationGiveTheirSpeeds) {
  Emitter e;
  e.setGeneratorSize(2, 2, 2);
  e.setExplosion(4);
  e.setBirthRate(200000);
  e.update(1000);
  // A 1 ms step at 200000/s gives 200 births, each moved only 4 × 0.001 from where it was born.
  e.update(1001);  // dt 1 ms: the birth position barely moves
  for (const Particle& p : particlesOf(e)) {
    EXPECT_NEAR(p.Velocity.getLength(), 4.f, 1e-4f);
    // The velocity must be parallel to the position (the cross product is zero) and point the same
    // way (the dot product is positive). In other words, it points straight out from the emitter
    // centre.
    EXPECT_NEAR(p.Velocity.crossProduct(p.Position).getLength(), 0.f, 1e-4f);  // outward
    EXPECT_GT(p.Velocity.dotProduct(p.Position), 0.f);
  }
  Emitter v;
  v.setVibration(2, 0);
  v.setBirthRate(200);
  v.update(1000);
  v.update(2000);
  vector3df sum;
  for (const Particle& p : particlesOf(v)) {
    EXPECT_NEAR(p.Velocity.getLength(), 2.f, 1e-4f);
    sum += p.Velocity;
  }
  // For 200 speeds of 2 in random directions, the mean should be far below 2. The bound is 0.5.
  EXPECT_LT(sum.getLength() / 200, 0.5f);  // random directions
}

TEST_F(FxEmitterTest, ChildrenAreBornAtTheirParentsLiveAndDyingParticles) {
  Emitter parent;
  parent.setBirthRate(0);
  parent.update(1000);
  // This parent particle's death time of 1.2 s has passed by the 1500 ms update, while the other
  // two live on.
  parent.addParticle(1, 0, 0, 0, 1.2f);
  parent.addParticle(2, 0, 0, 0, 100);
  parent.addParticle(3, 0, 0, 0, 100);

  Emitter live, deaths;
  live.setNozzle(EGVNZ_PARENT_PARTICLES);
  live.setParentEmitter(&parent);
  live.setBirthRate(4);  // two per half second, walking on through the ring
  deaths.setNozzle(EGVNZ_PARENT_DEATHS);
  deaths.setParentEmitter(&parent);
  deaths.setBirthRate(60);  // two per dead parent
  for (Emitter* child : {&live, &deaths}) child->update(1000);

  parent.update(1500);  // the particle at x = 1 dies
  ASSERT_EQ(parent.getData().DeadCount, 1u);
  // Children update after the parent, so they see the death from this update while the dead
  // particle is kept for one update.
  live.update(1500);
  deaths.update(1500);
  std::vector<f32> xs;
  for (const Particle& p : particlesOf(live)) xs.push_back(p.Position.X);
  EXPECT_EQ(xs, (std::vector<f32>{2, 3}));
  live.update(2000);
  xs.clear();
  for (const Particle& p : particlesOf(live)) xs.push_back(p.Position.X);
  // Births take the parent's live particles in turn and skip the dead one, so x = 2, 3 and then 2,
  // 3 again.
  EXPECT_EQ(xs, (std::vector<f32>{2, 3, 2, 3}));
  const std::vector<Particle> born = particlesOf(deaths);
  ASSERT_EQ(born.size(), 2u);
  for (const Particle& p : born) EXPECT_EQ(p.Position.X, 1.f);

  // Releasing the parent unhooks its children rather than leaving them a dangling parent.
  parent.release();
  live.update(2500);
  deaths.update(2500);
  EXPECT_EQ(live.getData().Parent, nullptr);
}

TEST_F(FxEmitterTest, PoolsBoundEveryEmitter) {
  {
    // init(0, true) puts both emitters on the shared pool. A birth rate of 1e9 fills it, so
    // between them the two hold exactly its size.
    CGvFxEmitter a, b;
    ASSERT_TRUE(a.init(0, true));
    ASSERT_TRUE(b.init(0, true));
    ASSERT_NE(gvSharedParticlePool(), nullptr);
    for (CGvFxEmitter* e : {&a, &b}) {
      e->setLifeTime(100, 0);
      e->setBirthRate(1e9f);
      e->update(1000);
      e->update(2000);
    }
    EXPECT_EQ(a.getAliveCount() + b.getAliveCount(), kGvSharedParticlePoolSize);
    // Hiding clears a shared-pool emitter; a private one keeps its particles.
    a.resetIfShared();
    EXPECT_EQ(a.getAliveCount(), 0u);
    // Since a now holds none, the free count must equal the pool size minus what b holds.
    EXPECT_EQ(gvSharedParticlePool()->FreeCount, a.getAliveCount() + kGvSharedParticlePoolSize - b.getAliveCount());
    Emitter p(10);
    p.update(1);
    p.addParticle(0, 0, 0, 0, 10);
    p.resetIfShared();
    EXPECT_EQ(p.getAliveCount(), 1u);
    EXPECT_EQ(p.getData().Pool->Size, 10u);
  }
  // The pool is freed once a and b leave scope; p has a private pool and no part in this.
  EXPECT_EQ(gvSharedParticlePool(), nullptr);  // freed with its last user

  CGvFxEmitter defaults;
  ASSERT_TRUE(defaults.init(0, false));
  EXPECT_EQ(defaults.getData().Pool->Size, kGvDefaultPrivatePoolSize);
  CGvFxEmitter huge;
  // A pool this large cannot be set up, so init fails. The updates that follow must then emit
  // nothing.
  EXPECT_FALSE(huge.init(0xffffffffu, false));
  huge.update(1000);
  huge.update(2000);  // no pool: nothing, no crash
  EXPECT_EQ(huge.getAliveCount(), 0u);
}

TEST_F(FxEmitterTest, BadSettingsEmitNothingOrStayBoundedAndNeverGiveNonFinitePositions) {
  irr::scene::SMesh* empty = new irr::scene::SMesh;
  struct Case {
    const char* name;
    void (*setUp)(CGvFxEmitter&, irr::scene::IMesh*);
    u32 mostAlive;
  } cases[] = {
      {"NaN rate", [](CGvFxEmitter& e, irr::scene::IMesh*) { e.setBirthRate(NAN); }, 0},
      {"negative rate", [](CGvFxEmitter& e, irr::scene::IMesh*) { e.setBirthRate(-50); }, 0},
      {"infinite rate", [](CGvFxEmitter& e, irr::scene::IMesh*) { e.setBirthRate(INFINITY); }, 0},
      {"huge rate, limit", [](CGvFxEmitter& e, irr::scene::IMesh*) { e.setBirthRate(3e38f); e.setParticleLimit(40); }, 40},
      {"huge rate, pool", [](CGvFxEmitter& e, irr::scene::IMesh*) { e.setBirthRate(3e38f); }, 64},
      {"NaN life", [](CGvFxEmitter& e, irr::scene::IMesh*) { e.setLifeTime(NAN, NAN); }, 64},
      {"negative life", [](CGvFxEmitter& e, irr::scene::IMesh*) { e.setLifeTime(-3, 0); }, 64},
      {"zero weight", [](CGvFxEmitter& e, irr::scene::IMesh*) { e.setWeight(0, 0); e.setVelocity(1, 1, 1); }, 64},
      {"huge resistance", [](CGvFxEmitter& e, irr::scene::IMesh*) { e.setResistance(1e30f, 0); e.setVelocity(5, 0, 0); }, 64},
      {"NaN motion", [](CGvFxEmitter& e, irr::scene::IMesh*) {
         e.setVelocity(NAN, 0, 0); e.setGravity(0, NAN, 0); e.setExplosion(NAN); e.setVibration(INFINITY, 0);
         e.setCurlNoisePower(NAN); e.setRandomVelocity(NAN); e.setParentMotion(NAN); e.setGeneratorSize(NAN, 1, 1);
       }, 64},
      {"mesh without vertices", [](CGvFxEmitter& e, irr::scene::IMesh* m) { e.setNozzle(EGVNZ_MESH_VERTICES); e.setNozzleMesh(m); }, 0},
      {"surface without triangles", [](CGvFxEmitter& e, irr::scene::IMesh* m) { e.setNozzle(EGVNZ_MESH_SURFACE); e.setNozzleMesh(m); }, 0},
      {"mesh nozzle without mesh", [](CGvFxEmitter& e, irr::scene::IMesh*) { e.setNozzle(EGVNZ_MESH_NORMALS); }, 0},
      {"parent nozzle without parent", [](CGvFxEmitter& e, irr::scene::IMesh*) { e.setNozzle(EGVNZ_PARENT_DEATHS); }, 0},
      {"unknown nozzle", [](CGvFxEmitter& e, irr::scene::IMesh*) { e.setNozzle(77); }, 0},
  };
  // Each case runs on a 64-particle private pool with rate 100 before the case's set-up. Over 21
  // updates 100 ms apart, the alive count must stay within mostAlive and every position and
  // velocity must stay finite.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGvFxEmitter e;
    ASSERT_TRUE(e.init(64, false));
    e.setBirthRate(100);
    c.setUp(e, empty);
    for (u32 t = 1000; t <= 3000; t += 100) {
      e.update(t);
      EXPECT_LE(e.getAliveCount(), c.mostAlive);
      for (const Particle& p : particlesOf(e)) {
        ASSERT_TRUE(std::isfinite(p.Position.X) && std::isfinite(p.Position.Y) && std::isfinite(p.Position.Z));
        ASSERT_TRUE(std::isfinite(p.Velocity.X) && std::isfinite(p.Velocity.Y) && std::isfinite(p.Velocity.Z));
      }
    }
  }
  empty->drop();
}

// The keys sit at ages 0.5, 1.5 and 3.5. Ages before the first key hold the first value, and ages
// after the last hold the last. Age 1 lies halfway between the first two keys, giving (0.5, 0.5,
// 0, 1). Age 2.5 lies halfway between the last two, giving (0, 0.5, 0.5, 0.5). A NaN age gives the
// first key's value.
TEST(HyperVoxelGradientTest, ValuesFollowTheKeysOverAParticlesAge) {
  SGvHyperVoxelGradient g;
  g.KeyCount = 3;
  g.Keys[0] = {0.5f, {1, 0, 0, 1}};
  g.Keys[1] = {1.5f, {0, 1, 0, 1}};
  g.Keys[2] = {3.5f, {0, 0, 1, 0}};
  const f32 fallback[4] = {9, 9, 9, 9};
  struct Case {
    f32 age;
    f32 expected[4];
  } cases[] = {
      {0, {1, 0, 0, 1}},        {0.5f, {1, 0, 0, 1}},        {1, {0.5f, 0.5f, 0, 1}},
      {1.5f, {0, 1, 0, 1}},     {2.5f, {0, 0.5f, 0.5f, 0.5f}}, {3.5f, {0, 0, 1, 0}},
      {100, {0, 0, 1, 0}},      {NAN, {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    f32 out[4];
    gvEvaluateHyperVoxelGradient(g, c.age, fallback, out);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-6f) << c.age;
  }
  f32 out[4];
  g.KeyCount = 0;
  // With no keys, the fallback is copied out.
  gvEvaluateHyperVoxelGradient(g, 1, fallback, out);
  EXPECT_EQ(out[0], 9.f);
  g.KeyCount = 99;  // out of range: the eight keys
  gvEvaluateHyperVoxelGradient(g, 1, fallback, out);
  EXPECT_TRUE(std::isfinite(out[0]));
}

}  // namespace
}  // namespace gv
