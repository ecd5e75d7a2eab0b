-- Two particle emitters: sparks thrown off the vertices of the turning crate, and a cloud of
-- additive smoke born in a box beside it that the curl-noise field stirs into swirls. Space
-- saves a screenshot beside this script (particles-001.png, ...). Escape or closing the window
-- ends it.
--
--   ./run examples/scripts/particles.lua
--
-- GAVO_EXAMPLE_SECONDS=n ends the run by itself after n seconds.

local limit = tonumber(os.getenv("GAVO_EXAMPLE_SECONDS") or "")

-- The engine's particle image and effect, named from here (a packaged script finds them in
-- its package by the bare names "GvDefaultParticle.png" and "Particle.dae").
local sprite = "../../data/textures/GvDefaultParticle.png"
local effect = "../../data/shaders/Particle.dae"

gv.Setup(640, 480)
gv.ColorBackdrop(0x080810)
gv.ColorAmbientLight(0x404040)
gv.MakeLight(1)
gv.SetPointLight(1, -5, 4, -6)
gv.SetLightRange(1, 50)
gv.PositionCamera(0, 1.5, -9)
gv.RotateCamera(8, 0, 0)

local crate = 1
gv.LoadObject("../models/crate.obj", crate)
gv.PositionObject(crate, -2, 0, 0)
gv.LoadEffect("lit_tint.fx", 1)  -- the crate's look, as in lit_crate.lua
gv.SetObjectSurfaceEffect(crate, 0, 1)

-- Sparks: one at a time from each vertex of the crate's mesh in turn, thrown outwards,
-- falling, short-lived, orange and small.
local sparks = 1
gv.MakeFxEmitterMeshVertices(sparks, sprite, crate)
gv.PositionFxEmitter(sparks, -2, 0, 0)
gv.SetFxEmitterBirthRate(sparks, 200)
gv.SetFxEmitterLifeTime(sparks, 1.2, 0.6)
gv.SetFxEmitterExplosion(sparks, 2.5)
gv.SetFxEmitterGravity(sparks, 0, -4, 0)
gv.SetFxEmitterResistance(sparks, 0.3)
gv.SetFxEmitterParticleSize(sparks, 0.06)
gv.SetFxEmitterColor(sparks, 0xFF9030)
gv.SetFxEmitterEffectFromFile(sparks, effect)

-- Smoke: a slow column rising from a flat box, stirred by the curl-noise field.
local smoke = 2
gv.MakeFxEmitterBox(smoke, sprite, 1.5, 0.2, 1.5)
gv.PositionFxEmitter(smoke, 2.5, -1, 0)
gv.SetFxEmitterBirthRate(smoke, 120)
gv.SetFxEmitterLifeTime(smoke, 4, 1)
gv.SetFxEmitterVelocity(smoke, 0, 0.8, 0)
gv.SetFxEmitterResistance(smoke, 0)
gv.SetFxEmitterCurlNoise(smoke, 2, 0.8)
gv.SetFxEmitterParticleSize(smoke, 0.25)
gv.SetFxEmitterColor(smoke, 0x3070C0)
gv.SetFxEmitterEffectFromFile(smoke, effect)

local shots = 0
local spaceWasDown = false
local start = gv.Timer()

while gv.Run() and not gv.EscapeKey() do
  local seconds = (gv.Timer() - start) / 1000
  if limit and seconds >= limit then break end
  -- The sparks' emitter turns with the crate, so the vertices it throws from turn too.
  gv.RotateObject(crate, 20, seconds * 40, 0)
  gv.RotateFxEmitter(sparks, 20, seconds * 40, 0)
  gv.Sync()

  local spaceDown = gv.SpaceKey()
  if spaceDown and not spaceWasDown then
    shots = shots + 1
    gv.ScreenShot(string.format("particles-%03d.png", shots))
  end
  spaceWasDown = spaceDown
end

gv.Term()
