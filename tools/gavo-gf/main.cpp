// gavo-gf: inspects and converts GF files and the animation data beside scenes.
//   gavo-gf dump FILE      the document in the text form, on standard output
//   gavo-gf pack IN OUT    writes the document's binary form to OUT
//   gavo-gf scene FILE     a summary of the scene the file describes
//   gavo-gf gmdd FILE      a summary of a GMDD point cache, after decoding every frame
//   gavo-gf gmorph FILE    the targets of a morph map file
//   gavo-gf gmdd-pack [--step S] [--keyframes K] IN.mdd OUT.gmdd
//                          compresses a plain MDD point cache
// Exit status 0 on success, 1 when a file cannot be read or written, 2 on a usage error.
#include "core/log.h"
#include "resources/files/files.h"
#include "scene/gf.h"
#include "scene/gf_write.h"
#include "scene/gmdd_encode.h"
#include "scene/gmddc.h"
#include "scene/gmorph.h"
#include "scene/scene_desc.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int usage();

struct DocumentDeleter {
  void operator()(GFDocument* document) const { GF_Free(document); }
};
using DocumentPtr = std::unique_ptr<GFDocument, DocumentDeleter>;

DocumentPtr load(const char* path) {
  DocumentPtr document(GF_Load(path));
  if (!document) std::fprintf(stderr, "gavo-gf: cannot read '%s' as a GF file\n", path);
  return document;
}

int dump(const char* path) {
  DocumentPtr document = load(path);
  if (!document) return kFailed;
  std::string problem = GF_TextFormProblem(GF_Root(document.get()));
  if (!problem.empty()) {
    std::fprintf(stderr, "gavo-gf: '%s' has no text form: %s\n", path, problem.c_str());
    return kFailed;
  }
  std::string text = GF_WriteText(GF_Root(document.get()));
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : kFailed;
}

int writeFile(const char* path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file && std::fclose(file) != 0) written = false;
  if (!written) {
    std::fprintf(stderr, "gavo-gf: cannot write '%s': %s\n", path, std::strerror(errno));
    return kFailed;
  }
  return 0;
}

int pack(const char* in, const char* out) {
  DocumentPtr document = load(in);
  if (!document) return kFailed;
  if (GF_Root(document.get())->count == 0) {
    std::fprintf(stderr, "gavo-gf: '%s' holds no nodes, and the binary form needs one\n", in);
    return kFailed;
  }
  return writeFile(out, GF_WriteBinary(GF_Root(document.get())));
}

int scene(const char* path) {
  SGvSceneDesc* desc;
  {
      desc = gvSceneDescLoad(path);
  }
  if (!desc) {
    std::fprintf(stderr, "gavo-gf: cannot read the scene in '%s': %s\n", path, gvSceneDescError());
    return kFailed;
  }
  if (*gvSceneDescError()) std::fprintf(stderr, "gavo-gf: warning: %s\n", gvSceneDescError());
  std::printf("frames: %d to %d, step %d\n", desc->frameStart, desc->frameEnd, desc->frameStep);
  std::printf("frames per second: %g\n", static_cast<double>(desc->framesPerSecond));
  std::printf("cameras: %zu\n", desc->cameras.size());
  std::printf("lights: %zu\n", desc->lights.size());
  std::printf("objects: %zu\n", desc->objects.size());
  std::printf("emitters: %zu\n", desc->emitters.size());
  std::printf("cube maps: %zu\n", desc->cubeMaps.size());
  std::printf("post passes: %zu\n", desc->postProcs.size());
  std::printf("render commands: %zu\n", desc->renderCommands.size());
  if (desc->loadAudio)
    std::printf("audio: %s, starting at %g s\n", desc->loadAudio, static_cast<double>(desc->audioStartTime));
  else
    std::printf("audio: none\n");
  gvSceneDescFree(desc);
  return 0;
}

struct StreamDeleter {
  void operator()(gmddc_stream* stream) const { gmddc_uncompress_free(stream); }
};

int gmdd(const char* path) {
  std::string why;
  std::unique_ptr<gmddc_stream, StreamDeleter> stream(gmddc_uncompress_create(path, &why));
  if (!stream) {
    std::fprintf(stderr, "gavo-gf: cannot read '%s' as a GMDD point cache: %s\n", path, why.c_str());
    return kFailed;
  }
  const std::uint32_t frames = gmddc_frame_count(stream.get());
  const std::uint32_t points = gmddc_point_count(stream.get());
  for (int frame = -1; frame < static_cast<int>(frames); ++frame) {
    const float *x, *y, *z;
    if (gmddc_uncompress_frame(stream.get(), frame, &x, &y, &z) != 0) {
      std::fprintf(stderr, "gavo-gf: '%s' does not decode: %s\n", path, gmddc_error(stream.get()));
      return kFailed;
    }
  }
  const double decoded = 12.0 * frames * points;
  const double stored = static_cast<double>(gmddc_file_size(stream.get()));
  std::printf("frames: %u\n", frames);
  std::printf("points: %u\n", points);
  std::printf("quantisation step: %g\n", static_cast<double>(gmddc_quantisation(stream.get())) / 1000.0);
  std::printf("frame times:");
  for (std::uint32_t frame = 0; frame < frames; ++frame)
    std::printf(" %g", static_cast<double>(gmddc_frame_time(stream.get(), frame)));
  std::printf("\n");
  std::printf("file size: %.0f bytes\n", stored);
  std::printf("decoded size: %.0f bytes (%u frames of %u points, x y z floats)\n", decoded, frames, points);
  std::printf("compression ratio: %.2f\n", decoded / stored);
  return 0;
}

int gmorph(const char* path) {
  std::optional<std::vector<std::uint8_t>> file = gv::readWholeFile(path);
  CGvLWGMorphReader reader;
  if (!file || !reader.open(file->data(), file->size())) {
    std::fprintf(stderr, "gavo-gf: cannot read '%s' as a morph map: %s\n", path,
                 file ? reader.error().c_str() : "cannot open the file");
    return kFailed;
  }
  std::printf("morphs: %u, at most %u points each\n", reader.morphCount(), reader.maxPoints());
  SGvMorphTarget target;
  for (std::uint32_t i = 1; i <= reader.morphCount(); ++i) {
    if (!reader.readNext(target)) {
      std::fprintf(stderr, "gavo-gf: morph %u of '%s' cannot be read: %s\n", i, path, reader.error().c_str());
      return kFailed;
    }
    std::printf("%u %s: %zu points\n", i, target.name.c_str(), target.points.size());
  }
  return 0;
}

// gmdd-pack [--step S] [--keyframes K] IN OUT
int gmddPack(int argc, char** argv) {
  SGvGMDDEncodeOptions options;
  int at = 2;
  for (; at + 1 < argc && std::strncmp(argv[at], "--", 2) == 0; at += 2) {
    char* end;
    if (std::strcmp(argv[at], "--step") == 0) {
      options.step = std::strtof(argv[at + 1], &end);
    } else if (std::strcmp(argv[at], "--keyframes") == 0) {
      options.keyframeInterval = static_cast<std::uint32_t>(std::strtoul(argv[at + 1], &end, 10));
    } else {
      return usage();
    }
    if (*end != '\0') return usage();
  }
  if (argc - at != 2) return usage();
  const char* in = argv[at];
  const char* out = argv[at + 1];
  std::optional<std::vector<std::uint8_t>> mdd = gv::readWholeFile(in);
  SGvPointCache cache;
  std::string why = "cannot open the file";
  if (!mdd || !gvMDDParse(mdd->data(), mdd->size(), cache, why)) {
    std::fprintf(stderr, "gavo-gf: cannot read '%s' as an MDD point cache: %s\n", in, why.c_str());
    return kFailed;
  }
  std::vector<std::uint8_t> packed;
  if (!gvGMDDEncode(cache, options, packed, why)) {
    std::fprintf(stderr, "gavo-gf: cannot compress '%s': %s\n", in, why.c_str());
    return kFailed;
  }
  if (int status = writeFile(out, packed)) return status;
  std::printf("%s: %u frames of %u points, %zu bytes, compression ratio %.2f against the MDD file\n", out,
              cache.frameCount(), cache.pointCount, packed.size(),
              static_cast<double>(mdd->size()) / static_cast<double>(packed.size()));
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: gavo-gf dump FILE      print a GF file in the text form\n"
               "       gavo-gf pack IN OUT    write the binary form of IN to OUT\n"
               "       gavo-gf scene FILE     summarise the scene in a GF file\n"
               "       gavo-gf gmdd FILE      summarise a GMDD point cache (and check every frame decodes)\n"
               "       gavo-gf gmorph FILE    list the targets of a morph map file\n"
               "       gavo-gf gmdd-pack [--step S] [--keyframes K] IN.mdd OUT.gmdd\n"
               "                              compress a plain MDD point cache: positions in steps of S\n"
               "                              (default 0.0001), a raw keyframe every K frames (default 32)\n");
  return kUsage;
}

// Standard output carries the tool's results: the loaders' messages go to standard error.
void logToStandardError(const char* text) {
  std::fputs(text, stderr);
  std::fputc('\n', stderr);
}

}  // namespace

int main(int argc, char** argv) {
  gvLogSetSink(logToStandardError);
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "dump" && argc == 3) return dump(argv[2]);
  if (command == "pack" && argc == 4) return pack(argv[2], argv[3]);
  if (command == "scene" && argc == 3) return scene(argv[2]);
  if (command == "gmdd" && argc == 3) return gmdd(argv[2]);
  if (command == "gmorph" && argc == 3) return gmorph(argv[2]);
  if (command == "gmdd-pack") return gmddPack(argc, argv);
  return usage();
}
