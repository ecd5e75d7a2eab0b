-- A textured crate lit by a point light: the arrow keys turn it, its tint swings through the
-- colours via an effect constant, and Space saves a screenshot beside this script
-- (lit_crate-001.png, ...). Escape or closing the window ends it.
--
--   ./run examples/scripts/lit_crate.lua
--
-- GAVO_EXAMPLE_SECONDS=n ends the run by itself after n seconds.

local limit = tonumber(os.getenv("GAVO_EXAMPLE_SECONDS") or "")

gv.Setup(640, 480)

-- Light 0 of the start scene shines along +Z; a warm point light above and to the left
-- does the lighting here, over a dim ambient.
gv.HideLight(0)
gv.MakeLight(1)
gv.SetPointLight(1, -4, 3, -4)
gv.ColorLight(1, 0xFFF0E0)
gv.SetLightIntensity(1, 1.2)
gv.SetLightRange(1, 50)
gv.ColorAmbientLight(0x303030)
gv.ColorBackdrop(0x102030)

-- Effect 1 lights the texture with light 1 and multiplies it by its Tint constant.
gv.LoadEffect("lit_tint.fx", 1)

local crate = 1
gv.LoadObject("../models/crate.obj", crate)
gv.SetObjectSurfaceEffect(crate, 0, 1)
gv.PositionCamera(0, 1.5, -6)
gv.RotateCamera(14, 0, 0)

local angleX, angleY = 20, 30
local shots = 0
local spaceWasDown = false
local start = gv.Timer()

while gv.Run() and not gv.EscapeKey() do
  local seconds = (gv.Timer() - start) / 1000
  if limit and seconds >= limit then break end

  if gv.LeftKey() then angleY = angleY + 1 elseif gv.RightKey() then angleY = angleY - 1 end
  if gv.UpKey() then angleX = angleX + 1 elseif gv.DownKey() then angleX = angleX - 1 end
  gv.RotateObject(crate, angleX, angleY, 0)

  local swing = 0.5 + 0.5 * math.sin(seconds)
  gv.SetEffectConstantFloatN(1, "Tint", 1, 0.6 + 0.4 * swing, 1 - 0.5 * swing, 1)
  gv.Sync()

  local spaceDown = gv.SpaceKey()
  if spaceDown and not spaceWasDown then
    shots = shots + 1
    gv.ScreenShot(string.format("lit_crate-%03d.png", shots))
  end
  spaceWasDown = spaceDown
end

gv.Term()
