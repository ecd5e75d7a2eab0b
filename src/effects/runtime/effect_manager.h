#pragma once
// The one door through which the engine obtains effects. Given an effect file and compile
// macros it finds the loader that takes the file, parses it once per file and macro set, and
// builds a new effect from the definition with the parts every effect shares: the bind
// families, the texture resolvers, the shader and texture directories, the technique numbers
// and one constant callback. It keeps the text of the last failure for callers that report it.
#include <irrlicht.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "effects/runtime/effect.h"
#include "effects/runtime/technique_lookup.h"
#include "effects/runtime/texture_resolver.h"

namespace gv {

class IGvEffectManager {
 public:
  virtual ~IGvEffectManager() = default;
  // The definition of a file for the macros (CGvMacro pairs ending with a null Name, or null);
  // the manager keeps it, the caller borrows it. Null on failure.
  virtual IGvEffectDef* getEffectDef(const char* path, const CGvMacro* macros) = 0;
  // A new effect with one reference for the caller, or null. defaultBaseMaterial: -1 for none;
  // callback: null for the manager's shared one.
  virtual IGvEffect* createEffect(const char* path, s32 defaultBaseMaterial, const CGvMacro* macros,
                                  irr::video::IShaderConstantSetCallBack* callback) = 0;
  virtual s32 findTechniqueId(const char* name) = 0;
  virtual void addShaderDirectory(const char* directory) = 0;
  virtual void addTextureDirectory(const char* directory) = 0;
  // Asked before every family or resolver added earlier.
  virtual void addBind(IGvEffectBind* bind) = 0;
  virtual void addTextureResolver(IGvEffectTextureResolver* resolver) = 0;
  // Asked before the loaders added earlier.
  virtual void addLoader(IGvEffectDefLoader* loader) = 0;
  // A new semantic map, asked before every family; the caller holds one reference.
  virtual IGvEffectBindSemanticMap* createSemanticMap() = 0;
  virtual const stringc& getLastError() const = 0;
};

class CGvEffectManager final : public IGvEffectManager {
 public:
  // families: the bind families in the order they are asked, the type fallback last; the
  // manager takes their references. namedTextures: the texture manager, or null.
  CGvEffectManager(irr::IrrlichtDevice* device, IGvGPUProgrammingServices* services,
                   CGvEffectTechLookup* techniqueLookup, std::vector<IGvEffectBind*> families,
                   IGvNamedTextures* namedTextures);
  ~CGvEffectManager() override;
  CGvEffectManager(const CGvEffectManager&) = delete;
  CGvEffectManager& operator=(const CGvEffectManager&) = delete;

  IGvEffectDef* getEffectDef(const char* path, const CGvMacro* macros) override;
  IGvEffect* createEffect(const char* path, s32 defaultBaseMaterial, const CGvMacro* macros,
                          irr::video::IShaderConstantSetCallBack* callback) override;
  s32 findTechniqueId(const char* name) override;
  void addShaderDirectory(const char* directory) override;
  void addTextureDirectory(const char* directory) override;
  void addBind(IGvEffectBind* bind) override;
  void addTextureResolver(IGvEffectTextureResolver* resolver) override;
  void addLoader(IGvEffectDefLoader* loader) override;
  IGvEffectBindSemanticMap* createSemanticMap() override;
  const stringc& getLastError() const override { return lastError_; }

  // The families in the order they are asked (tools show them).
  const std::vector<IGvEffectBind*>& binds() const { return parts_.Binds; }

 private:
  struct SEffectDefEntry {
    stringc Path;
    bool UsesMacros = false;
    std::vector<SShaderMacro> Macros;  // sorted; empty when the loader ignores macros
    IGvEffectDef* Def = nullptr;
  };
  static int compare(const SEffectDefEntry& entry, const SEffectDefEntry& key);
  const stringc& absolutePath(const char* path);

  irr::IrrlichtDevice* device_;
  SGvEffectBuildParts parts_;  // binds, resolvers, directories, lookup and callback held here
  std::vector<IGvEffectDefLoader*> loaders_;
  std::vector<SEffectDefEntry> definitions_;  // sorted by compare
  // Absolute paths of the paths asked for (relative ones with the working directory they were
  // asked from): resolving a path touches the disk, a repeated request should not.
  std::unordered_map<std::string, stringc> absolutePaths_;
  CGvEffectCallback* callback_;
  stringc lastError_;
};

}  // namespace gv
