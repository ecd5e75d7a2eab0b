/*
 * Reads a COLLADA effect document into a CGvEffectDef by recursive descent, one reader method per
 * element kind. readDocument finds the COLLADA root, readCollada enters library_effects,
 * readEffect fills the effect header, parameters and annotations, and readProfile walks profile_CG
 * down through techniques, passes, shaders, render states and evaluate steps. Every reader is
 * entered on its start tag and returns only after that element's end tag has been consumed,
 * through readContent or skip, which keeps the shared XML cursor in step. Both the COLLADA 1.4.1
 * pass layout and the program/evaluate/states layout are accepted. Shader sources resolve through
 * the includes read so far.
 */
#include "effects/defs/collada_effect_loader.h"

#include "core/log.h"
#include "effects/defs/gavo_vocabulary.h"
#include "effects/defs/numbers.h"
#include "resources/files/files.h"

#include "effects/defs/xml_reader.h"

#include <fast_atof.h>

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace gv {

namespace {

using gavo::equalsIgnoringCase;

// Maps each parameter element name to its type code. readNewParam reads any type at or above
// EPT_SAMPLER1D, usertype included, as a sampler, so the codes must keep their order.
const struct SParameterElement {
  const char* Element;
  s32 Type;
} kParameterElements[] = {
    {"bool", EPT_BOOL},           {"float", EPT_FLOAT},         {"float2", EPT_FLOAT2},
    {"float3", EPT_FLOAT3},       {"float4", EPT_FLOAT4},       {"float4x4", EPT_FLOAT4X4},
    {"int", EPT_INT},             {"sampler1D", EPT_SAMPLER1D}, {"sampler2D", EPT_SAMPLER2D},
    {"sampler3D", EPT_SAMPLER3D}, {"samplerRect", EPT_SAMPLERRECT}, {"samplerCube", EPT_SAMPLERCUBE},
    {"samplerDepth", EPT_SAMPLERDEPTH}, {"usertype", EPT_USERTYPE},
};

// codeOf turns "VERTEX" into 2 (ESS_VERTEX) and "FRAGMENT" into 4 (ESS_PIXEL).
const char* const kStages[] = {"TESSELATION", "VERTEX", "GEOMETRY", "FRAGMENT"};  // codes 1 to 4
// "ps_2_0" gives 5, which is EST_PS_2_0; a word not listed gives 0, which is EST_NONE.
const char* const kTargets[] = {"vs_1_1", "vs_2_0", "vs_3_0", "ps_1_1", "ps_2_0", "ps_3_0"};  // 1 to 6

// Case-insensitive linear search that returns the word's 1-based position, so that 0 is left free
// for no match.
template <std::size_t N>
s32 codeOf(const char* const (&words)[N], const char* word) {
  for (std::size_t i = 0; i < N; ++i)
    if (equalsIgnoringCase(words[i], word)) return static_cast<s32>(i + 1);
  return 0;
}

const char* const kEvaluateSteps[] = {"color_target", "depth_target", "stencil_target",
                                      "color_clear",  "depth_clear",  "stencil_clear"};

// Strips spaces, tabs, CR and LF from both ends: "  1 2\n" becomes "1 2". An all-blank piece
// becomes empty.
stringc trimmed(std::string_view s) {
  std::size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return "";
  s = s.substr(begin, s.find_last_not_of(" \t\r\n") - begin + 1);
  return stringc(s.data(), static_cast<u32>(s.size()));
}

class CColladaReader {
 public:
  // Holds references only, so the XML reader and the definition must outlive this object.
  CColladaReader(CXmlReader& xml, CGvEffectDef& def) : xml_(xml), def_(def) {}

  // Nodes that are not elements are passed over, and a root element other than COLLADA is skipped
  // with a notice.
  void readDocument() {
    while (xml_.read()) {
      if (xml_.nodeType() != CXmlReader::Element) continue;
      if (is("COLLADA"))
        readCollada();
      else
        skip();
    }
  }

 private:
  bool is(const char* name) const { return xml_.name() == name; }
  stringc attribute(const char* name) const {
    const char* value = xml_.attribute(name);
    return value ? value : "";
  }
  // The index attribute is read as a number through fast_atof and converted by truncateToInt. A
  // missing attribute gives 0.
  s32 indexAttribute() const {
    const char* value = xml_.attribute("index");
    return value ? truncateToInt(irr::core::fast_atof(value)) : 0;
  }

  // Reads the current element up to its end tag. onChild is called on the start tag of each
  // child element and consumes the child. Returns the element's last text piece, trimmed.
  template <class OnChild>
  stringc readContent(OnChild onChild) {
    // With mixed content only the last text piece survives: for "a<b/>c" the result is "c".
    stringc text;
    // An empty element has no end tag to wait for, so reading on here would swallow its siblings.
    if (xml_.isEmptyElement()) return text;
    while (xml_.read()) {
      switch (xml_.nodeType()) {
        // onChild must consume the whole child. A child left half read would make the ElementEnd
        // below end the wrong element.
        case CXmlReader::Element: onChild(); break;
        case CXmlReader::ElementEnd: return text;
        case CXmlReader::Text:
        case CXmlReader::CData: text = trimmed(xml_.data()); break;
      }
    }
    // Input that runs out before the end tag returns whatever text was gathered.
    return text;
  }

  // Skips the current element and its whole subtree; an element this reader does not know
  // is announced.
  void skip(bool announce = true) {
    if (announce) gvPrint("COLLADA skipping section %s", xml_.name().c_str());
    if (xml_.isEmptyElement()) return;
    // Depth starts at 1 for the element being skipped. A non-empty child adds one and each end tag
    // removes one, and empty children are not counted because they bring no end tag.
    for (int depth = 1; depth > 0 && xml_.read();) {
      if (xml_.nodeType() == CXmlReader::Element && !xml_.isEmptyElement()) ++depth;
      if (xml_.nodeType() == CXmlReader::ElementEnd) --depth;
    }
  }

  // The element's own text, with every child skipped and announced.
  stringc text() {
    return readContent([&] { skip(); });
  }
  void consume() { text(); }
  // Discards the content silently; used where the element's attributes carry all the data.
  void ignoreContent() {
    readContent([&] { skip(false); });
  }

  void readCollada() {
    readContent([&] {
      if (is("asset")) {
        skip(false);
      } else if (is("library_effects")) {
        // Each effect writes into the same definition, so a later effect replaces Id and Name and
        // appends to the lists.
        readContent([&] { is("effect") ? readEffect() : skip(); });
      } else {
        gvPrint("COLLADA loader warning: Wrong tag usage found %s", xml_.name().c_str());
        skip();
      }
    });
  }

  void readEffect() {
    def_.Id = attribute("id");
    def_.Name = attribute("name");
    readContent([&] {
      if (is("asset"))
        readEffectAsset();
      else if (is("newparam"))
        def_.Parameters.push_back(readNewParam());
      else if (is("profile_CG"))
        // Our OpenGL driver compiles HLSL: effect files keep their programs in profile_CG on
        // every driver, so that profile is read whatever IsOpenGL says, with its own rules
        // (bind_uniform inside shader, targets from compiler), and profile_GLSL is passed
        // over. IsOpenGL stays recorded in the definition.
        readProfile();
      else if (is("profile_GLSL"))
        skip(false);
      else if (is("annotate"))
        def_.Annotations.push_back(readAnnotation());
      else
        skip();
    });
  }

  // With several contributors, the comments of the last one win.
  void readEffectAsset() {
    readContent([&] {
      if (is("subject"))
        def_.Subject = text();
      else if (is("title"))
        def_.Title = text();
      else if (is("contributor"))
        readContent([&] { is("comments") ? void(def_.Comments = text()) : skip(); });
      else
        skip();
    });
  }

  // Only a string child sets the value. An annotation typed as float or bool keeps an empty Value.
  SParameter readAnnotation() {
    SParameter annotation(attribute("name"), "");
    readContent([&] { is("string") ? void(annotation.Value = text()) : skip(); });
    return annotation;
  }

  SParameter readNewParam() {
    SParameter parameter;
    parameter.Name = attribute("sid");
    readContent([&] {
      // A type element sets Type. For a non-sampler type its text is the default value, for
      // example "1 0 0 1".
      if (const SParameterElement* element = parameterElement()) {
        parameter.Type = element->Type;
        if (element->Type >= EPT_SAMPLER1D)
          readSampler(parameter.Sampler);
        else
          parameter.Value = text();
      } else if (is("semantic")) {
        parameter.Semantic = text();
      } else if (is("annotate")) {
        parameter.Annotations.push_back(readAnnotation());
      } else {
        skip();
      }
    });
    return parameter;
  }

  // Returns the first table entry whose element name matches the current element, or null.
  const SParameterElement* parameterElement() const {
    for (const SParameterElement& element : kParameterElements)
      if (is(element.Element)) return &element;
    return nullptr;
  }

  void readSampler(SSampler& sampler) {
    // Maps each child name to the sampler field its text fills, so one loop handles all six.
    const std::pair<const char*, stringc*> fields[] = {
        {"wrap_s", &sampler.WrapS},         {"wrap_t", &sampler.WrapT},
        {"wrap_p", &sampler.WrapP},         {"minfilter", &sampler.MinFilter},
        {"magfilter", &sampler.MagFilter},  {"mipfilter", &sampler.MipFilter}};
    readContent([&] {
      if (is("instance_image")) {
        // The image comes from the url attribute; the element's content is then consumed unread.
        sampler.Source = attribute("url");
        consume();
        return;
      }
      for (const auto& [name, field] : fields) {
        if (is(name)) {
          *field = text();
          return;
        }
      }
      skip();
    });
  }

  void readProfile() {
    readContent([&] {
      if (is("newparam")) {  // the COLLADA 1.4.1 layout keeps parameters here
        def_.Parameters.push_back(readNewParam());
      } else if (is("include")) {
        // Includes must come before the shaders that import them, because resolveImport searches
        // only what has been read so far.
        def_.Includes.push_back({attribute("sid"), attribute("url")});
        ignoreContent();
      } else if (is("technique")) {
        readTechnique();
      } else {
        skip();
      }
    });
  }

  void readTechnique() {
    STechnique technique;
    technique.Name = attribute("sid");
    readContent([&] {
      if (is("pass"))
        technique.Passes.push_back(readPass());
      else if (is("annotate"))
        technique.Annotations.push_back(readAnnotation());
      else
        skip();
    });
    // The technique is appended as a copy only after all its passes are read.
    def_.Techniques.push_back(technique);
  }

  SPass readPass() {
    SPass pass;
    pass.Name = attribute("sid");
    readContent([&] {
      // Each child of states becomes one state named after the child element.
      if (is("states"))
        readContent([&] { readState(pass); });
      else if (is("evaluate"))
        readEvaluate(pass);
      else if (is("program"))
        // bind_uniform directly inside program belongs to profile_GLSL: skipped like any
        // element this profile does not have.
        readContent([&] { is("shader") ? readShader(pass) : skip(); });
      else if (is("annotate"))
        pass.Annotations.push_back(readAnnotation());
      else if (!readPass141Child(pass))
        skip();
    });
    return pass;
  }

  // Common exporters write COLLADA 1.4.1, whose pass holds its shaders, evaluation steps and
  // render states directly (no program, evaluate or states element). False for any other
  // element.
  bool readPass141Child(SPass& pass) {
    // Render states that a 1.4.1 pass holds as direct children.
    static const char* const kRenderStates[] = {
        "blend_enable",     "blend_func",      "blend_equation",    "depth_func", "depth_mask",
        "depth_test_enable", "point_size_enable", "cull_face_enable", "cull_face"};
    if (is("shader")) {
      readShader(pass);
      return true;
    }
    if (readEvaluateChild(pass)) return true;
    for (const char* state : kRenderStates)
      if (is(state)) {
        readState(pass);
        return true;
      }
    return false;
  }

  void readState(SPass& pass) {
    // Name, value, param and index start out from the element's attributes. A param or value child
    // element overrides them below.
    SState state(xml_.name().c_str(), attribute("value"), attribute("param"), indexAttribute());
    if (state.Name == "blend_func") {
      // Its src and dest children are states of their own; the element itself counts only
      // when it has none.
      bool hasChildren = false;
      readContent([&] {
        hasChildren = true;
        if (!is("src") && !is("dest")) return skip();
        // A src child becomes the state "blend_func src" with that child's own attributes.
        stringc name = stringc("blend_func ") + xml_.name().c_str();
        SState factor(name, attribute("value"), attribute("param"), indexAttribute());
        consume();
        pass.States.push_back(factor);
      });
      // Without src or dest children the attributes of blend_func itself form the state.
      if (!hasChildren) pass.States.push_back(state);
      return;
    }
    readContent([&] {
      if (is("param"))
        state.Param = text();
      else if (is("value"))
        state.Value = text();
      else
        skip();
    });
    pass.States.push_back(state);
  }

  bool isEvaluateStep() const {
    for (const char* step : kEvaluateSteps)
      if (is(step)) return true;
    return false;
  }

  // A render target, clear or draw step; false for any other element.
  bool readEvaluateChild(SPass& pass) {
    if (isEvaluateStep()) {
      pass.Evaluates.push_back(readEvaluateStep());
      return true;
    }
    // A draw step has no index or image, and its Value is the element's text.
    if (!is("draw")) return false;
    SEvaluate draw;
    draw.Kind = "draw";
    draw.Value = text();
    pass.Evaluates.push_back(draw);
    return true;
  }

  void readEvaluate(SPass& pass) {
    readContent([&] {
      if (!readEvaluateChild(pass)) skip();
    });
  }

  SEvaluate readEvaluateStep() {
    SEvaluate step;
    step.Kind = xml_.name().c_str();
    step.Index = indexAttribute();
    // A param child sets Value from its ref attribute, and instance_image sets Image from its url.
    stringc content = readContent([&] {
      if (is("param")) {
        step.Value = attribute("ref");
        consume();
      } else if (is("instance_image")) {
        step.Image = attribute("url");
        consume();
      } else {
        skip();
      }
    });
    // find returns -1 when absent, so this picks the clear steps. For <color_clear>0 0 0
    // 1</color_clear> the Value becomes "0 0 0 1", replacing any param ref.
    if (step.Kind.find("_clear") >= 0) step.Value = content;
    return step;
  }

  void readShader(SPass& pass) {
    SShader shader;
    // The stage attribute is looked up case-insensitively; a missing or unknown stage gives 0.
    shader.Stage = codeOf(kStages, attribute("stage").c_str());
    readContent([&] {
      if (is("sources")) {
        readSources(shader);
      } else if (is("compiler")) {
        shader.Target = codeOf(kTargets, attribute("target").c_str());
        ignoreContent();
      } else if (is("bind_uniform") || is("bind")) {  // bind: COLLADA 1.4.1
        shader.Parameters.push_back(readBindUniform());
      } else if (is("compiler_target")) {  // COLLADA 1.4.1
        shader.Target = codeOf(kTargets, text().c_str());
      } else if (is("name")) {  // COLLADA 1.4.1: the entry, and the include in source
        // In 1.4.1 the source attribute names an include sid and the text is the entry point.
        shader.Source = resolveImport(attribute("source"));
        shader.Entry = text();
      } else {
        skip();
      }
    });
    // The shader is appended only after all of its children have been read.
    pass.Shaders.push_back(shader);
  }

  void readSources(SShader& shader) {
    shader.Entry = attribute("entry");
    readContent([&] {
      if (is("inline")) {
        // Each inline text is kept as one macro line.
        shader.Macros.push_back(text());
      } else if (is("import")) {
        shader.Source = resolveImport(attribute("ref"));
        consume();
      } else {
        skip();
      }
    });
  }

  // Case-insensitive, first match wins. An unknown ref is logged and returned unchanged, so Source
  // then holds the sid itself.
  stringc resolveImport(const stringc& ref) const {
    for (u32 i = 0; i < def_.Includes.size(); ++i)
      if (equalsIgnoringCase(def_.Includes[i].Sid.c_str(), ref.c_str())) return def_.Includes[i].Url;
    gvPrint("COLLADA Warning missing include reference for source ref '%s'", ref.c_str());
    return ref;
  }

  SParameter readBindUniform() {
    // Name holds the program's symbol, and Value the effect parameter named by the param child's
    // ref.
    SParameter reference(attribute("symbol"), "");
    readContent([&] {
      if (is("param")) {
        reference.Value = attribute("ref");
        consume();
      } else {
        skip();
      }
    });
    return reference;
  }

  CXmlReader& xml_;
  CGvEffectDef& def_;
};

}  // namespace

// The XML reader works on a view of the bytes, so data must stay valid until this returns.
void readColladaEffects(CGvEffectDef& def, const void* data, std::size_t size) {
  CXmlReader xml(std::string_view(static_cast<const char*>(data), size));
  CColladaReader(xml, def).readDocument();
}

bool CGvEffectDefLoaderCollada::isALoadableFileExtension(const char* fileName) const {
  const char* dot = std::strrchr(fileName, '.');
  // Only the text after the last dot counts, compared case-insensitively: "scene.v2.DAE" passes,
  // and a name without a dot fails.
  return dot && (equalsIgnoringCase(dot + 1, "dae") || equalsIgnoringCase(dot + 1, "xml"));
}

IGvEffectDef* CGvEffectDefLoaderCollada::createEffectDef(const char* path, const CGvMacro*, bool isOpenGL,
                                                         const char** errorText) {
  // A definition is always returned, and the caller owns it. When the file cannot be read it stays
  // empty and errorText explains why. The macros are not used by this format.
  auto* def = new CGvEffectDefCollada(absolutePath(path).c_str(), isOpenGL);
  std::optional<std::vector<std::uint8_t>> bytes = readWholeFile(path);
  *errorText = bytes ? nullptr : "File Not Found";
  if (bytes) readColladaEffects(*def, bytes->data(), bytes->size());
  return def;
}

}  // namespace gv
