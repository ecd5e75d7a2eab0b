#pragma once
// What the program spells once: file and folder names it looks for, and the environment
// switches it reads at start (core/environment.h).

namespace gv::config {

// The settings file, looked up like engine data (normally beside the executable).
constexpr const char* kSettingsFile = "gavo-setup.ini";

// The data folders the data-file search walks, in this order, under the current directory and
// then under the base directory. Packages carry the shader folders with their include folders
// and the texture folder.
inline constexpr const char* kDataDirectories[] = {"shaders",      "shadersPP", "shadersPP2", "shadersSURF",
                                                   "shadersSURF2", "shadersHV", "textures"};
constexpr const char* kTextureDirectory = "textures";
inline constexpr const char* kShaderIncludeDirectories[] = {"shadersSURF2/include", "shadersHV/include"};

// Compiled programs, kept under the base directory (or inside a package).
constexpr const char* kShaderCacheDirectory = "shadersCache";

// Files beside a mesh file: the point lookup of its point cache and its morph map.
constexpr const char* kPointLookupExtension = ".gpnts";
constexpr const char* kMorphMapExtension = ".gmorph";

// The curl-noise field's cache in the base directory, and the noise volume it is built from.
constexpr const char* kCurlNoiseCacheFile = "curlNoise3D.cache";
constexpr const char* kNoiseVolumeFile = "NoiseVolume.dds";

// Particles: the default sprite image and the default particle effect, found in the data folders.
constexpr const char* kDefaultParticleImage = "GvDefaultParticle.png";
constexpr const char* kDefaultParticleEffect = "Particle.dae";

// Environment switches: set to anything but "" or "0" to turn them on.
constexpr const char* kNoBoxesVariable = "GAVO_NO_BOXES";        // message boxes go to stderr
constexpr const char* kCiVariable = "CI";                        // the same, on build machines
constexpr const char* kNullDriverVariable = "GAVO_NULL_DRIVER";  // no window: the NULL driver
constexpr const char* kDebugChannelVariable = "GAVO_DEBUG_CHANNEL";  // developer texts to stderr

}  // namespace gv::config
