#pragma once
// Images by number: textures kept in the engine's image table, loaded from files or made as
// render targets that frames can be rendered into. The textures belong to the video driver's
// texture cache; a record never holds a reference, so deleting an image leaves its texture
// cached. Main thread only.
#include <irrlicht.h>

#include <cstdint>
#include <string>

namespace gv {

// Deletes the image under the number first, then fetches the texture from the driver's cache
// (loading the file on first use). 0, or -1 with "invalid Image ID %d : %s" (argument 2) or
// "Failed to load image '%s'" (argument 1) recorded and the number left free.
int loadImage(const std::string& file, std::int32_t id);
// False, after a warning naming the file and the reason, for a picture the engine's readers
// cannot take safely (the driver would give a black stand-in for it): callers that have a
// fallback of their own look first. A file that cannot be read is left to the driver.
bool pictureSafeToDecode(const std::string& file);
// Deletes the image under the number first, then makes a width x height A8R8G8B8 render
// target named "gvRtImage<id>" without mip-maps. 0, or -1 with "invalid Image ID %d : %s"
// (argument 3) or "Failed to make image" (argument 1) recorded and the number left free.
int makeImage(std::int32_t width, std::int32_t height, std::int32_t id);
// Frees the number; silent when free.
int deleteImage(std::int32_t id);
bool imageExists(std::int32_t id);
// The texture under the number (borrowed), or null with "Image ID %d does not exist. %s"
// recorded against `argument`.
irr::video::ITexture* existingImage(std::int32_t id, std::int32_t argument = 1);
// The texture under the number, or null; never reports.
irr::video::ITexture* imageTexture(std::int32_t id);
// The texture's size as its source had it, or 0 with the does-not-exist message (argument 1).
std::int32_t imageWidth(std::int32_t id);
std::int32_t imageHeight(std::int32_t id);
// Renders the current frame (with its 2D draws) into the image. 0, or -1 with "Image ID %d
// does not exist. %s" or "Image ID %d is not renderable" (argument 1).
int renderToImage(std::int32_t id, bool clear);

// Engine-table hooks: every stop frees the records (the textures stay with the driver).
int createImageTable();
void destroyImageTable();

}  // namespace gv
