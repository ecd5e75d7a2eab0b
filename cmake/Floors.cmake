# The floors of src/, bottom to top. A folder's libraries link only libraries of their own
# floor and the floors below, and its sources include only headers from those floors
# (scripts/check_floors.sh checks the includes; gavo_library checks the links).
set(GAVO_FLOORS
  platform core resources scene engine effects scenegraph renderer context entities script demo app)
