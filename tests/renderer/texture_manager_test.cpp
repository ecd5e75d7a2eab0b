// The texture manager on Irrlicht's OpenGL driver: cube faces by name, volumes from slices and
// DDS files, float and mesh vertex textures, shared scratch targets, generated noise, the
// messages of each failure.
#include "renderer/texture_manager.h"
#include "resources/image/hdr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "effects/runtime/curl_noise.h"
#include "engine/gl_textures.h"
#include "support/gl_frame.h"
#include "support/temp_dir.h"

namespace gv {
namespace {

using irr::video::ECOLOR_FORMAT;
using irr::video::ITexture;
using irr::video::SColor;

std::vector<std::string> logLines;
void collect(const char* text) { logLines.emplace_back(text); }

bool logged(const std::string& text) {
  for (const std::string& line : logLines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

class TextureManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    device = test::createOpenGLTestDevice(32, 32, whyNot);
    if (!device) GTEST_SKIP() << whyNot;
    gvLogReset();
    gvLogSetSink(collect);
    logLines.clear();
    driver = device->getVideoDriver();
    ext = createVideoDriverExt(driver);
    textures = std::make_unique<CGvTextureManager>(device, ext.get());
  }
  void TearDown() override {
    textures.reset();
    ext.reset();
    if (device) device->drop();
    gvLogReset();
  }

  std::string image(const std::string& name, irr::core::dimension2d<irr::u32> size, SColor colour,
                    ECOLOR_FORMAT format = irr::video::ECF_A8R8G8B8) {
    irr::video::IImage* picture = driver->createImage(format, size);
    picture->fill(colour);
    const std::string path = dir.file(name);
    EXPECT_TRUE(driver->writeImageToFile(picture, path.c_str()));
    picture->drop();
    return path;
  }
  void cubeFaces(const std::string& base, irr::u32 edge = 4) {
    for (int face = 0; face < 6; ++face)
      image(base + "0" + std::to_string(face) + ".png", {edge, edge}, SColor(255, 40 * face, 0, 0));
  }

  test::TempDir dir;
  irr::IrrlichtDevice* device = nullptr;
  irr::video::IVideoDriver* driver = nullptr;
  std::unique_ptr<IGvVideoDriverExt> ext;
  std::unique_ptr<CGvTextureManager> textures;
};

TEST(CubeFaceNames, TakeTheTwoCharactersBeforeTheExtension) {
  struct Case {
    const char* name;
    const char* firstFace;  // null: not a cube name
    const char* lastFace;
  } cases[] = {
      {"sky05.png", "sky00.png", "sky05.png"},
      {"sky00.png", "sky00.png", "sky05.png"},
      {"sky10.png", "sky00.png", "sky05.png"},
      {"dir.v2/sky01.jpeg", "dir.v2/sky00.jpeg", "dir.v2/sky05.jpeg"},
      {"sky12.png", nullptr, nullptr},
      {"a0.png", nullptr, nullptr},
      {"sky00.", nullptr, nullptr},
      {"sky00", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    stringc faces[6];
    const bool cube = CGvTextureManager::cubeFaceFiles(c.name, faces);
    EXPECT_EQ(cube, c.firstFace != nullptr) << c.name;
    if (!cube || !c.firstFace) continue;
    EXPECT_STREQ(faces[0].c_str(), c.firstFace) << c.name;
    EXPECT_STREQ(faces[5].c_str(), c.lastFace) << c.name;
  }
}

TEST(VertexTextureLayout, RowsHoldWidthOrHalfWidthVertices) {
  struct Case {
    irr::u32 vertices, width;
    bool normals;
    irr::u32 perRow, rows;
  } cases[] = {{2049, 1024, true, 512, 5}, {2048, 1024, false, 1024, 2}, {1, 1024, true, 512, 1},
               {3, 2, true, 1, 3}};
  for (const Case& c : cases) {
    SGvVertexTextureLayout layout;
    ASSERT_TRUE(gvVertexTextureLayout(c.vertices, c.width, c.normals, layout));
    EXPECT_EQ(layout.VerticesPerRow, c.perRow) << c.vertices;
    EXPECT_EQ(layout.Rows, c.rows) << c.vertices;
  }
  SGvVertexTextureLayout layout;
  EXPECT_FALSE(gvVertexTextureLayout(4, 1, true, layout)) << "no room for position and normal";
}

TEST(VertexTextureLayout, NumbersVerticesAcrossBuffersWithNormalsBeside) {
  irr::scene::SMesh mesh;
  for (int b = 0; b < 2; ++b) {
    auto* buffer = new irr::scene::SMeshBuffer;
    for (int v = 0; v < 3; ++v) {
      const float k = static_cast<float>(b * 3 + v);
      buffer->Vertices.push_back(irr::video::S3DVertex(k, 10 + k, 20 + k, 0, 0, k, SColor(0), 0, 0));
    }
    mesh.addMeshBuffer(buffer);
    buffer->drop();
  }
  SGvVertexTextureLayout layout;
  ASSERT_TRUE(gvVertexTextureLayout(6, 4, true, layout));
  const std::vector<f32> texels = gvMeshVertexTexels(&mesh, 4, true, layout);
  ASSERT_EQ(texels.size(), 4u * 3 * 4);
  // Two vertices a row: vertex 4 (the second buffer's second) starts row 2 with its position
  // and normal; vertex 3 takes the second pair of row 1.
  const f32* position = &texels[(2 * 4 + 0) * 4];
  EXPECT_EQ(std::vector<f32>(position, position + 8), (std::vector<f32>{4, 14, 24, 0, 0, 0, 4, 0}));
  EXPECT_EQ(texels[(1 * 4 + 2) * 4], 3.f);
  EXPECT_EQ(texels[(2 * 4 + 2) * 4 + 1], 15.f);
}

TEST_F(TextureManagerTest, CubesComeFromSixFaceFilesOrNotAtAll) {
  cubeFaces("sky");
  ITexture* cube = textures->getTextureCube(dir.file("sky05.png").c_str(), true);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(gvTextureType(cube), static_cast<irr::u32>(EGVTT_CUBE));
  EXPECT_EQ(cube->getSize(), (irr::core::dimension2d<irr::u32>(4, 4)));
  EXPECT_EQ(ext->getMipLevelCount(cube), 3u);
  EXPECT_EQ(textures->getTextureCube(dir.file("sky05.png").c_str(), true), cube);
  EXPECT_EQ(textures->getTextureAuto(dir.file("sky05.png").c_str(), true), cube);
  EXPECT_EQ(textures->findTexture((dir.file("sky05.png") + "_cube").c_str()), cube);

  // Face 3 of the cube reads back its own colour, in the locked layout (B, G, R, A).
  SGvLockRecord record;
  SGvTextureLock* lock = ext->lockTextureCube(cube, EGV_LOCK_READ_ONLY, 0, 3, record);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(record.Width, 4u);
  EXPECT_EQ(static_cast<const std::uint8_t*>(record.Bits)[2], 120);
  ext->unlock(lock);
  EXPECT_EQ(ext->lockTexture2D(cube, EGV_LOCK_READ_ONLY, 0, record), nullptr);
  EXPECT_TRUE(logged("CGvD3D9VideoDriverExt::lockTexture only texture 2D supported"));

  EXPECT_EQ(textures->getTextureCube(dir.file("sky12.png").c_str(), true), nullptr);
  cubeFaces("gap");
  std::remove(dir.file("gap04.png").c_str());
  EXPECT_EQ(textures->getTextureCube(dir.file("gap00.png").c_str(), true), nullptr);
  EXPECT_TRUE(logged("missing face '" + dir.file("gap04.png") + "'"));
  image("odd00.png", {4, 4}, SColor(255, 0, 0, 0));
  for (int face = 1; face < 6; ++face) image("odd0" + std::to_string(face) + ".png", {8, 8}, SColor(255, 0, 0, 0));
  EXPECT_EQ(textures->getTextureCube(dir.file("odd00.png").c_str(), false), nullptr);
  EXPECT_TRUE(logged("are not six squares of one size and format"));
}

TEST_F(TextureManagerTest, ClearsEveryLevelAndFaceOfACube) {
  ITexture* cube = textures->createTextureCubeManualMipMap(8, irr::video::ECF_A8R8G8B8, "manual");
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(ext->getMipLevelCount(cube), 4u);
  SGvLockRecord record;
  SGvTextureLock* lock = ext->lockTextureCube(cube, EGV_LOCK_READ_WRITE, 1, 5, record);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(record.Width, 4u);
  std::memset(record.Bits, 0xAB, std::size_t(record.Pitch) * record.Height);
  ext->unlock(lock);
  textures->clearTexture(cube);
  lock = ext->lockTextureCube(cube, EGV_LOCK_READ_ONLY, 1, 5, record);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(static_cast<const std::uint8_t*>(record.Bits)[0], 0);
  ext->unlock(lock);
  ITexture* flat = textures->createTexture2dManualMipMap({8, 4}, irr::video::ECF_A16B16G16R16F, "manual2d");
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(gvTextureType(flat), static_cast<irr::u32>(EGVTT_2D));
  EXPECT_EQ(ext->getMipLevelCount(flat), 4u);
  textures->clearTexture(flat);
  EXPECT_FALSE(logged("Failed to lock"));
}

TEST_F(TextureManagerTest, VolumesComeFromARowOfSlicesOrADdsFile) {
  irr::video::IImage* slices = driver->createImage(irr::video::ECF_R8G8B8, {16, 4});
  for (irr::u32 x = 0; x < 16; ++x)
    for (irr::u32 y = 0; y < 4; ++y) slices->setPixel(x, y, SColor(255, x * 10, y * 10, 7));
  ASSERT_TRUE(driver->writeImageToFile(slices, dir.file("noise.png").c_str()));
  slices->drop();
  ITexture* volume = textures->getTexture3D(dir.file("noise.png").c_str());
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(gvTextureType(volume), static_cast<irr::u32>(EGVTT_VOLUME));
  EXPECT_EQ(volume->getSize(), (irr::core::dimension2d<irr::u32>(4, 4)));
  EXPECT_EQ(engine::engineTexture(volume)->depth(), 4u);
  EXPECT_EQ(textures->getTexture(dir.file("noise.png").c_str(), EPT_SAMPLER3D), volume);

  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {image("wide.png", {16, 8}, SColor(255, 1, 2, 3), irr::video::ECF_R8G8B8),
       "2D image Width != Height x Height"},
      {image("alpha.png", {16, 4}, SColor(255, 1, 2, 3)), "convertion 2D->3D requires R8G8B8 format"},
      {dir.write("broken.dds", "DDS not really"), "Fail to create 3D tex for '" + dir.file("broken.dds") + "': not a DDS file"},
      {dir.file("absent.png"), "Fail to create 3D tex for"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textures->getTexture3D(c.path.c_str()), nullptr) << c.path;
    EXPECT_TRUE(logged(c.message)) << c.message;
  }

  std::string dds(128 + 2 * 2 * 3 * 4, '\0');
  const irr::u32 header[] = {124, 0x801007, 2, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             32, 0x41, 0, 32, 0xff0000, 0xff00, 0xff, 0xff000000, 0, 0x200000};
  std::memcpy(&dds[0], "DDS ", 4);
  std::memcpy(&dds[4], header, sizeof header);
  ITexture* fromDds = textures->getTexture3D(dir.write("cloud.dds", dds).c_str());
  ASSERT_NE(fromDds, nullptr);
  EXPECT_EQ(engine::engineTexture(fromDds)->depth(), 3u);

  // The engine's noise volume is found by name where the data has one.
  EXPECT_EQ(textures->findTexture("NoiseVolume.dds"), nullptr);
  dir.write("textures/NoiseVolume.dds", dds);
  const irr::io::path previous = device->getFileSystem()->getWorkingDirectory();
  ASSERT_TRUE(device->getFileSystem()->changeWorkingDirectoryTo(dir.path().c_str()));
  ITexture* noise = textures->findTexture("NoiseVolume.dds");
  device->getFileSystem()->changeWorkingDirectoryTo(previous);
  ASSERT_NE(noise, nullptr);
  EXPECT_EQ(gvTextureType(noise), static_cast<irr::u32>(EGVTT_VOLUME));
}

TEST_F(TextureManagerTest, ScratchTargetsAreSharedPerSizeAndFormat) {
  ITexture* a = textures->getRenderTarget({64, 32}, irr::video::ECF_A8R8G8B8);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(textures->getRenderTarget({32, 64}, irr::video::ECF_A8R8G8B8) == a, false);
  EXPECT_EQ(textures->getRenderTarget({64, 32}, irr::video::ECF_A16B16G16R16F) == a, false);
  EXPECT_EQ(textures->getRenderTarget({16, 16}, irr::video::ECF_A8R8G8B8) == a, false);
  EXPECT_EQ(textures->getRenderTarget({64, 32}, irr::video::ECF_A8R8G8B8), a);
  EXPECT_EQ(textures->getRenderTarget({64, 32}, irr::video::ECF_A16B16G16R16F),
            textures->getRenderTarget({64, 32}, irr::video::ECF_A16B16G16R16F));
}

TEST_F(TextureManagerTest, FlatTexturesKeepTheirFirstMipModeAndSayIt) {
  const std::string path = image("plain.png", {8, 8}, SColor(255, 9, 9, 9));
  ITexture* plain = textures->getTexture2D(path.c_str(), false);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(logged("Cannot get MipMap mode"));
  EXPECT_EQ(textures->getTexture2D(path.c_str(), true), plain);
  EXPECT_TRUE(logged("WARN: Cannot get MipMap mode ENABLED for texture " + path +
                     ". Same texture is already created in the other mode"));
  EXPECT_EQ(textures->getTextureAuto(path.c_str(), false), plain);
  EXPECT_EQ(textures->getTexture2D(dir.file("none.png").c_str(), true), nullptr);
  EXPECT_TRUE(logged("CGvTextureManager::getTexture2D cannot load"));

  ITexture* r32f = textures->getTextureR32F(path.c_str());
  ASSERT_NE(r32f, nullptr);
  EXPECT_EQ(r32f->getColorFormat(), irr::video::ECF_R32F);
  EXPECT_EQ(textures->getTextureR32F(path.c_str()), r32f);
  SGvLockRecord record;
  SGvTextureLock* lock = ext->lockTexture2D(r32f, EGV_LOCK_READ_ONLY, 0, record);
  ASSERT_NE(lock, nullptr);
  EXPECT_NEAR(static_cast<const float*>(record.Bits)[0], 9 / 255.f, 1e-6);
  ext->unlock(lock);
}

TEST_F(TextureManagerTest, GeneratedNoiseIsMadeOnceAndFoundByName) {
  ITexture* rot = textures->findTexture("RandRot");
  ASSERT_NE(rot, nullptr);
  EXPECT_EQ(rot->getSize(), (irr::core::dimension2d<irr::u32>(64, 64)));
  EXPECT_FALSE(rot->hasMipMaps());
  EXPECT_EQ(textures->getRandRotTexture(), rot);
  ITexture* vec = textures->findTexture("RandVec");
  ASSERT_NE(vec, nullptr);
  EXPECT_EQ(vec->getSize(), (irr::core::dimension2d<irr::u32>(512, 512)));

  // Rotations are unit vectors scaled into [0, 1]; random vectors lie in the unit ball.
  SGvLockRecord record;
  SGvTextureLock* lock = ext->lockTexture2D(rot, EGV_LOCK_READ_ONLY, 0, record);
  ASSERT_NE(lock, nullptr);
  const std::uint8_t* bgra = static_cast<const std::uint8_t*>(record.Bits);
  for (int i = 0; i < 64 * 64; i += 97) {
    const float c = bgra[4 * i + 2] / 255.f * 2 - 1, s = bgra[4 * i + 1] / 255.f * 2 - 1;
    EXPECT_NEAR(c * c + s * s, 1.f, 0.02f) << i;
  }
  ext->unlock(lock);
  lock = ext->lockTexture2D(vec, EGV_LOCK_READ_ONLY, 0, record);
  ASSERT_NE(lock, nullptr);
  bgra = static_cast<const std::uint8_t*>(record.Bits);
  for (int i = 0; i < 512 * 512; i += 997) {
    const float a = bgra[4 * i + 2] / 255.f, b = bgra[4 * i + 1] / 255.f, c = bgra[4 * i] / 255.f;
    EXPECT_LE(a * a + b * b + c * c, 1.01f) << i;
  }
  ext->unlock(lock);

  EXPECT_EQ(textures->findTexture("CurlNoise3D"), nullptr);
  EXPECT_TRUE(logged("Failed to get Curl noise image"));
  EXPECT_EQ(textures->findTexture("NoSuchTexture"), nullptr);
}

// The field's signed bytes become biased colour channels: x red, y green, z blue, cells x
// fastest, then y, then z, as the field keeps them.
TEST(CurlNoiseVolume, CellsBecomeBiasedColoursInFieldOrder) {
  SGvCurlNoiseField field;
  field.N = 2;
  field.Cells.assign(2 * 2 * 2 * 3, 0);
  struct Case {
    irr::u32 x, y, z;
    std::int8_t curl[3];
    std::uint8_t red, green, blue;
  } cases[] = {{0, 0, 0, {-128, 0, 127}, 0, 128, 255},
               {1, 0, 0, {1, -1, 64}, 129, 127, 192},
               {0, 1, 1, {-64, 100, -100}, 64, 228, 28},
               {1, 1, 1, {0, 0, 0}, 128, 128, 128}};
  for (const Case& c : cases)
    std::memcpy(&field.Cells[((c.z * 2 + c.y) * 2 + c.x) * 3], c.curl, 3);
  engine::SGvVolumeImage volume;
  ASSERT_TRUE(gvCurlNoiseVolume(field, volume));
  EXPECT_EQ(volume.Width, 2u);
  EXPECT_EQ(volume.Height, 2u);
  EXPECT_EQ(volume.Depth, 2u);
  ASSERT_EQ(volume.Format, irr::video::ECF_A8R8G8B8);
  ASSERT_EQ(volume.Texels.size(), 2u * 2 * 2 * 4);
  for (const Case& c : cases) {
    SColor texel;
    std::memcpy(&texel.color, &volume.Texels[((c.z * 2 + c.y) * 2 + c.x) * 4], 4);
    EXPECT_EQ(texel.getRed(), c.red) << c.x << c.y << c.z;
    EXPECT_EQ(texel.getGreen(), c.green) << c.x << c.y << c.z;
    EXPECT_EQ(texel.getBlue(), c.blue) << c.x << c.y << c.z;
    EXPECT_EQ(texel.getAlpha(), 255u);
  }

  EXPECT_FALSE(gvCurlNoiseVolume(SGvCurlNoiseField{}, volume)) << "the single zero cell is no field yet";
  field.Cells.pop_back();
  EXPECT_FALSE(gvCurlNoiseVolume(field, volume)) << "cells short of N^3";
}

TEST_F(TextureManagerTest, TheCurlNoiseFieldIsAVolumeMadeOnce) {
  gvSetCurlNoise(gvBuildCurlNoisePeriodic());
  ITexture* curl = textures->findTexture("CurlNoise3D");
  gvReleaseCurlNoise();
  ASSERT_NE(curl, nullptr);
  EXPECT_EQ(gvTextureType(curl), static_cast<irr::u32>(EGVTT_VOLUME));
  EXPECT_EQ(curl->getSize(), (irr::core::dimension2d<irr::u32>(64, 64)));
  EXPECT_EQ(engine::engineTexture(curl)->depth(), 64u);
  EXPECT_EQ(textures->getCurlNoiseTexture(), curl) << "kept, even after the field is released";
  EXPECT_EQ(textures->getTexture("CurlNoise3D", EPT_SAMPLER3D), curl) << "volume samplers find it by name too";
  EXPECT_FALSE(logged("Failed to"));
}

TEST_F(TextureManagerTest, EffectsFindNamedAndCubeTexturesThroughTheManager) {
  cubeFaces("env");
  auto* resolver = new CGvEffectTextureResolver(device, textures.get());
  const Array<stringc> noDirectories;
  bool error = true;
  EXPECT_EQ(resolver->resolveTexture(EPT_SAMPLER2D, "RandRot", nullptr, dir.path().c_str(), noDirectories, error),
            textures->getRandRotTexture());
  EXPECT_FALSE(error);
  ITexture* cube =
      resolver->resolveTexture(EPT_SAMPLERCUBE, nullptr, "env03.png", dir.path().c_str(), noDirectories, error);
  ASSERT_NE(cube, nullptr);
  EXPECT_FALSE(error);
  EXPECT_EQ(gvTextureType(cube), static_cast<irr::u32>(EGVTT_CUBE));
  EXPECT_EQ(resolver->resolveTexture(EPT_SAMPLER3D, nullptr, "env03.png", dir.path().c_str(), noDirectories, error),
            nullptr);
  EXPECT_TRUE(error) << "a 4 x 4 RGBA image is no volume";
  resolver->drop();
}

TEST_F(TextureManagerTest, MeshVertexTexturesHoldPositionsOnceByName) {
  irr::scene::SMesh mesh;
  auto* buffer = new irr::scene::SMeshBuffer;
  for (int v = 0; v < 5; ++v)
    buffer->Vertices.push_back(irr::video::S3DVertex(0.5f * v, 1, 2, 0, 1, 0, SColor(0), 0, 0));
  mesh.addMeshBuffer(buffer);
  buffer->drop();
  ITexture* half = textures->createMeshVertexTexture(&mesh, "verts", false, 4, true);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->getSize(), (irr::core::dimension2d<irr::u32>(4, 3)));
  EXPECT_EQ(half->getColorFormat(), irr::video::ECF_A16B16G16R16F);
  SGvLockRecord record;
  SGvTextureLock* lock = ext->lockTexture2D(half, EGV_LOCK_READ_ONLY, 0, record);
  ASSERT_NE(lock, nullptr);
  const irr::u16* halves = static_cast<const irr::u16*>(record.Bits);
  EXPECT_EQ(halves[0], 0x0000);  // vertex 0: x 0
  EXPECT_EQ(halves[8], 0x3800);  // vertex 1 at row 0, texel 2: x 0.5
  EXPECT_EQ(halves[4 + 1], 0x3c00) << "its normal's y, 1.0";
  ext->unlock(lock);
  ITexture* full = textures->createMeshVertexTexture(&mesh, "vertsFull", true, 8, false);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->getColorFormat(), irr::video::ECF_A32B32G32R32F);
  EXPECT_EQ(full->getSize(), (irr::core::dimension2d<irr::u32>(8, 1)));
  EXPECT_EQ(textures->createMeshVertexTexture(&mesh, "verts", false, 4, true), nullptr);
  EXPECT_TRUE(logged("ERROR: Mesh vertex texture 'verts' already exist"));
}

TEST_F(TextureManagerTest, RadianceFilesBecomeHalfFloatTexturesKeptByName) {
  // Two rows of three flat pixels; the first is (128, 64, 32, 128), the rest black.
  std::string sky = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 3\n";
  sky += std::string("\x80\x40\x20\x80", 4) + std::string(20, '\0');
  const std::string path = dir.write("sky.HDR", sky);
  ITexture* texture = textures->getTexture(path.c_str(), 0);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->getSize(), (irr::core::dimension2d<irr::u32>(3, 2)));
  EXPECT_EQ(texture->getColorFormat(), irr::video::ECF_A16B16G16R16F);
  EXPECT_EQ(textures->getTexture2D(path.c_str(), true), texture) << "made once";
  SGvLockRecord record;
  SGvTextureLock* lock = ext->lockTexture2D(texture, EGV_LOCK_READ_ONLY, 0, record);
  ASSERT_NE(lock, nullptr);
  const irr::u16* halves = static_cast<const irr::u16*>(record.Bits);
  const irr::u16 expected[8] = {gvFloatToHalf(0.50195f), gvFloatToHalf(0.25195f), gvFloatToHalf(0.12695f), 0x3c00,
                                0, 0, 0, 0x3c00};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(halves[i], expected[i], 1) << "half " << i;
  ext->unlock(lock);

  struct Case {
    const char* name;
    std::string content;
    const char* warning;
  } cases[] = {
      {"sig.hdr", "#?RADIANCX\n\n-Y 1 +X 1\n\x01\x01\x01\x80", "wrong signature"},
      {"short.rgbe", "#?RADIANCE\n\n-Y 2 +X 2\n\x01\x01", "failed read data"},
      {"zero.hdr", "#?RADIANCE\n\n-Y 0 +X 2\n", "zero dimension"},
  };
  for (const Case& c : cases) {
    logLines.clear();
    EXPECT_EQ(textures->getTexture2D(dir.write(c.name, c.content).c_str(), false), nullptr) << c.name;
    EXPECT_TRUE(logged(c.warning)) << c.name;
    EXPECT_TRUE(logged("CGvTextureManager::getTexture2D cannot load")) << c.name;
  }
}

}  // namespace
}  // namespace gv
