#pragma once
// Particles drawn in one instanced draw: a quad whose four vertices have the corners (0, 0),
// (0, 1), (1, 1), (1, 0) as their POSITION (x and y) repeated once per particle, the particle's nine floats (position; birth, death, 0; velocity) fed to the bound
// program's per-instance inputs of the semantics PARTICLE_POSITION, PARTICLE_LIFE and
// PARTICLE_VELOCITY: the HLSL translation keeps such inputs as generic attributes, the only
// ones OpenGL steps per instance. The draw has a vertex array object of its own, so that
// Irrlicht's arrays are never touched. The buffers live while some node holds a reference.
#include <irrlicht.h>

namespace gv::engine {

// The generic attributes the translation makes of the particle semantics.
constexpr const char* kParticlePositionInput = "gv_in_PARTICLE_POSITION";
constexpr const char* kParticleLifeInput = "gv_in_PARTICLE_LIFE";
constexpr const char* kParticleVelocityInput = "gv_in_PARTICLE_VELOCITY";

// Floats per instance and the most instances one draw takes.
constexpr irr::u32 kInstanceFloats = 9;
constexpr irr::u32 kMaxParticleInstances = 65536;

// Shared drawing buffers: one reference per particle node.
void grabParticleBuffers();
void dropParticleBuffers();

// Draws up to kMaxParticleInstances instances with `material` (identity world transform) on
// the OpenGL driver. Returns the number drawn: 0 on other drivers, for no instances, when the
// material's program has no PARTICLE_POSITION input (with a one-time ERROR), or when the
// buffers cannot be made (logged).
irr::u32 drawParticleInstances(irr::video::IVideoDriver* driver, const irr::video::SMaterial& material,
                               const float* instances, irr::u32 count);

// The same quads built on the CPU (four vertices each, expanded by `size` in the world's x
// and y) and drawn with one ordinary indexed draw of 32-bit indices: what the instanced path
// is measured against.
irr::u32 drawParticleQuadsPrebuilt(irr::video::IVideoDriver* driver, const irr::video::SMaterial& material,
                                   const float* instances, irr::u32 count, float size);

}  // namespace gv::engine
