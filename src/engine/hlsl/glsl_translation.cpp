/*
 * Turns one compiled SPIR-V program into GLSL 330 compatibility text for Irrlicht's OpenGL driver,
 * with a Direct3D 9 style constant table. translateToGLSL first looks for a translation kept in
 * the code as "gv-glsl" and "gv-table" notes. Otherwise it renames stage variables by semantic and
 * lays out constants and samplers on one SPIRV-Cross compiler, all before compile(), because those
 * names and decorations shape the generated text. finishText then swaps declarations for #defines
 * and adds fmod helpers. matchInterpolators later edits the pixel text to fit the vertex outputs,
 * and embedTranslation stores a result so readEmbeddedTranslation can restore it.
 */
#include "engine/hlsl/glsl_translation.h"

#include "engine/hlsl/global_defaults.h"

#include <spirv-tools/libspirv.hpp>
#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace gv::engine {
namespace {

using spirv_cross::CompilerGLSL;
using spirv_cross::Resource;

// The upper-cased semantic is the key for vertexArrayFor and the suffix of the names both stages
// share, so "texcoord1" and "TEXCOORD1" give the same name.
std::string semanticOf(const CompilerGLSL& compiler, const Resource& resource) {
  std::string semantic = compiler.get_decoration_string(resource.id, spv::DecorationUserSemantic);
  std::transform(semantic.begin(), semantic.end(), semantic.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // TEXCOORD and COLOR without a number mean number 0.
  if (!semantic.empty() && !std::isdigit(static_cast<unsigned char>(semantic.back())) &&
      (semantic == "TEXCOORD" || semantic == "COLOR"))
    semantic += '0';
  return semantic;
}

// The array Irrlicht's OpenGL driver feeds for a vertex input semantic, with its size.
struct SVertexArray {
  std::string Name;
  unsigned Size = 0;
};

// An unknown semantic returns an empty Name, so renameStageIO renames the input but adds no
// replacement for it.
SVertexArray vertexArrayFor(const std::string& semantic) {
  if (semantic == "POSITION" || semantic == "POSITION0") return {"gl_Vertex", 4};
  if (semantic == "NORMAL" || semantic == "NORMAL0") return {"gl_Normal", 3};
  if (semantic == "COLOR0") return {"gl_Color", 4};
  if (semantic == "COLOR1") return {"gl_SecondaryColor", 4};
  // Irrlicht's tangent vertices carry tangent and binormal in texture coordinates 1 and 2.
  if (semantic == "TANGENT" || semantic == "TANGENT0") return {"gl_MultiTexCoord1", 4};
  if (semantic == "BINORMAL" || semantic == "BINORMAL0") return {"gl_MultiTexCoord2", 4};
  // Only a single digit up to 7 reaches a texture-coordinate array: "TEXCOORD3" gives
  // gl_MultiTexCoord3 with 4 components, while "TEXCOORD10" (10 characters) falls through to the
  // empty result.
  if (semantic.size() == 9 && semantic.compare(0, 8, "TEXCOORD") == 0 && semantic[8] <= '7')
    return {std::string("gl_MultiTexCoord") + semantic[8], 4};
  return {};
}

// `source` (a vector of `sourceSize`) read as a float vector of `size` components.
std::string resized(const std::string& source, unsigned sourceSize, unsigned size) {
  static const char* const kSwizzles[] = {"", ".x", ".xy", ".xyz", ""};
  // Shrinking takes the leading components: gl_Normal (3) read as float2 gives "(gl_Normal.xy)".
  // Size 4, or size 0, uses index 0, so the whole vector is kept. Growing pads with 1.0, so
  // gl_Normal read as float4 gives "vec4(gl_Normal, 1.0)".
  if (size <= sourceSize) return "(" + source + kSwizzles[size < 4 ? size : 0] + ")";
  return "vec4(" + source + ", 1.0)";
}

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Position of `word` standing on its own at or after `from`, or npos.
size_t findWord(const std::string& text, const std::string& word, size_t from = 0) {
  // After a rejected hit the search moves on by one character, so a standalone match right after
  // it is still found. "mod" inside "gv_model" is rejected because of the '_' before it.
  for (size_t at = text.find(word, from); at != std::string::npos; at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    if ((at == 0 || !isWordChar(text[at - 1])) && (end == text.size() || !isWordChar(text[end])))
      return at;
  }
  return std::string::npos;
}

// Every use of `word` on its own replaced by `replacement`.
std::string replaceWord(const std::string& text, const std::string& word,
                        const std::string& replacement) {
  std::string result;
  size_t copied = 0;
  // The scan runs over the original text and resumes after the matched word, so a replacement that
  // contains the word is never scanned again. Text between matches is copied unchanged.
  for (size_t at = findWord(text, word); at != std::string::npos;
       at = findWord(text, word, at + word.size())) {
    result.append(text, copied, at - copied).append(replacement);
    copied = at + word.size();
  }
  return result.append(text, copied, std::string::npos);
}

// A stage variable declared on one line of the generated text: "[qualifiers] in|out TYPE NAME;".
struct SDeclaration {
  std::string Direction, Type, Name;
};

// Only the last three words count, so leading qualifiers such as "flat" or a layout(...) written
// without spaces are allowed. "flat out int gv_var_X;" gives out, int, gv_var_X. The ';' must
// touch the name, so "vec4 x ;" is not a declaration.
bool parseDeclaration(const std::string& line, SDeclaration& out) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    const size_t start = at;
    while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  if (words.size() < 3 || words.back().size() < 2 || words.back().back() != ';') return false;
  const std::string& direction = words[words.size() - 3];
  if (direction != "in" && direction != "out") return false;
  out = {direction, words[words.size() - 2], words.back().substr(0, words.back().size() - 1)};
  return true;
}

// Calls `visit` with each line (without its line end) and its offset.
template <typename Visit>
void forEachLine(const std::string& text, Visit&& visit) {
  // A last line without '\n' is still visited, and a trailing '\n' yields no empty extra line. The
  // offsets index `text`, which replaceDeclaration relies on when it erases.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    visit(text.substr(start, end - start), start);
    start = end + 1;
  }
}

// Removes the declaration of `name` (one line) and reads it through `replacement` instead.
void replaceDeclaration(std::string& glsl, std::string& defines, const std::string& name,
                        const std::string& replacement) {
  // Only the first matching line is taken. Its characters are erased but its '\n' stays, leaving
  // an empty line. The #define is added even when no declaration was found, so every use of the
  // name expands to the replacement.
  size_t lineStart = std::string::npos, lineLength = 0;
  forEachLine(glsl, [&](const std::string& line, size_t start) {
    SDeclaration declaration;
    if (lineStart == std::string::npos && parseDeclaration(line, declaration) &&
        declaration.Name == name) {
      lineStart = start;
      lineLength = line.size();
    }
  });
  if (lineStart != std::string::npos) glsl.erase(lineStart, lineLength);
  defines += "#define " + name + " " + replacement + "\n";
}

// Defines is text placed right after the #version line. Each Replacements pair becomes a removed
// declaration plus a #define in finishText.
struct SStageFixups {
  std::string Defines;
  std::vector<std::pair<std::string, std::string>> Replacements;  // variable, expression
};

// Location decorations are dropped so the stages link by name. A float3 NORMAL vertex input
// becomes gv_in_NORMAL, defined as "(gl_Normal.xyz)". Pixel inputs other than VPOS and VFACE, and
// all vertex outputs, become gv_var_SEMANTIC, so matching names join the two stages.
void renameStageIO(CompilerGLSL& compiler, const spirv_cross::ShaderResources& resources,
                   bool isVertex, SStageFixups& fixups) {
  for (const Resource& input : resources.stage_inputs) {
    const std::string semantic = semanticOf(compiler, input);
    const unsigned size = compiler.get_type(input.type_id).vecsize;
    compiler.unset_decoration(input.id, spv::DecorationLocation);
    if (isVertex) {
      const SVertexArray array = vertexArrayFor(semantic);
      compiler.set_name(input.id, "gv_in_" + semantic);
      if (!array.Name.empty())
        fixups.Replacements.push_back(
            {"gv_in_" + semantic, resized(array.Name, array.Size, size)});
    } else if (semantic == "VPOS") {
      compiler.set_name(input.id, "gv_in_VPOS");
      // Redeclaring gl_FragCoord with these qualifiers gives VPOS a top-left origin and integer
      // pixel centres.
      fixups.Defines +=
          "layout(origin_upper_left, pixel_center_integer) in vec4 gl_FragCoord;\n";
      fixups.Replacements.push_back({"gv_in_VPOS", resized("gl_FragCoord", 4, size)});
    } else if (semantic == "VFACE") {
      compiler.set_name(input.id, "gv_in_VFACE");
      // VFACE reads as a float sign: 1.0 for front faces, -1.0 for back faces.
      fixups.Replacements.push_back({"gv_in_VFACE", "(gl_FrontFacing ? 1.0 : -1.0)"});
    } else {
      compiler.set_name(input.id, "gv_var_" + semantic);
    }
  }
  // Pixel outputs keep the names and locations the compiler gives them.
  if (!isVertex) return;
  for (const Resource& output : resources.stage_outputs) {
    const std::string semantic = semanticOf(compiler, output);
    compiler.unset_decoration(output.id, spv::DecorationLocation);
    compiler.set_name(output.id, "gv_var_" + semantic);
    // The position output has its declaration removed and is #defined to gl_Position.
    if (semantic == "POSITION" || semantic == "POSITION0")
      fixups.Replacements.push_back({"gv_var_" + semantic, "gl_Position"});
  }
}

// Registers per element and the bytes each fills. HLSL matrices arrive row-major with a
// register per row of the compiled type; vectors and scalars take one register.
void describeRegisters(const CompilerGLSL& compiler, const spirv_cross::SPIRType& block,
                       std::uint32_t index, SShaderConstantDesc& constant) {
  // Relies on describeMember having set Size first, because the non-array stride below copies it.
  // Example: a compiled matrix with vecsize 3 and 4 columns and no RowMajor decoration takes 4
  // registers of 12 bytes. With RowMajor it takes 3 registers of 16 bytes, and ColumnRegisters is
  // true.
  const spirv_cross::SPIRType& member = compiler.get_type(block.member_types[index]);
  constant.Type = member.basetype == spirv_cross::SPIRType::Float
                      ? EShaderConstantType::Float
                      : EShaderConstantType::Integer;
  std::uint32_t registersPerElement = 1;
  constant.RegisterBytes = 4 * member.vecsize;
  if (member.columns > 1) {
    const bool rowMajor = compiler.has_member_decoration(block.self, index, spv::DecorationRowMajor);
    // The compiled type swaps HLSL's rows and columns, so its row-major layout is HLSL's
    // column_major one.
    constant.ColumnRegisters = rowMajor;
    registersPerElement = rowMajor ? member.vecsize : member.columns;
    constant.RegisterBytes = 4 * (rowMajor ? member.columns : member.vecsize);
  }
  constant.Elements = 1;
  constant.ElementStride = constant.Size;
  if (!member.array.empty()) {
    // Every array dimension multiplies the count: float4 a[2][3] has 6 elements.
    for (std::uint32_t length : member.array) constant.Elements *= length;
    constant.ElementStride = compiler.type_struct_member_array_stride(block, index);
  }
  // Example: a float4x4 M[2] with 4 registers per element gets 8 registers.
  constant.RegisterCount = static_cast<std::int32_t>(constant.Elements * registersPerElement);
}

// The constants of member `index` of `owner` placed at `base` bytes: a struct becomes one
// entry for the whole followed by its members, element by element, in declaration order.
void describeMember(const CompilerGLSL& compiler, const spirv_cross::SPIRType& owner, std::uint32_t index,
                    const std::string& name, std::uint32_t base, std::vector<SShaderConstantDesc>& out) {
  SShaderConstantDesc constant;
  constant.Name = name;
  // Offset is absolute within the block: the enclosing struct's base plus the member's own offset.
  constant.Offset = base + compiler.type_struct_member_offset(owner, index);
  constant.Size = static_cast<std::uint32_t>(compiler.get_declared_struct_member_size(owner, index));
  const spirv_cross::SPIRType& member = compiler.get_type(owner.member_types[index]);
  if (member.basetype != spirv_cross::SPIRType::Struct) {
    describeRegisters(compiler, owner, index, constant);
    out.push_back(constant);
    return;
  }
  constant.Type = EShaderConstantType::Struct;
  constant.Elements = 1;
  constant.ElementStride = constant.Size;
  for (std::uint32_t length : member.array) constant.Elements *= length;
  if (!member.array.empty()) constant.ElementStride = compiler.type_struct_member_array_stride(owner, index);
  const spirv_cross::SPIRType& fields = compiler.get_type(member.self);
  // The struct's own entry is pushed before its members, so it precedes them in the table.
  const std::size_t whole = out.size();
  out.push_back(constant);
  for (std::uint32_t element = 0; element < constant.Elements; ++element) {
    // Elements of an array of structs get names such as "Lights[1].Color". Each element's members
    // start at the struct offset plus element times stride.
    const std::string prefix = member.array.empty() ? name : name + "[" + std::to_string(element) + "]";
    for (std::uint32_t field = 0; field < fields.member_types.size(); ++field)
      describeMember(compiler, fields, field, prefix + "." + compiler.get_member_name(fields.self, field),
                     constant.Offset + element * constant.ElementStride, out);
  }
  // Nested struct entries are skipped because their leaf members are already counted. Example:
  // struct {float4 A; float4x4 B;} L[2] gives (1 + 4) * 2 = 10 registers.
  std::int32_t registers = 0;
  for (std::size_t i = whole + 1; i < out.size(); ++i)
    if (out[i].Type != EShaderConstantType::Struct) registers += out[i].RegisterCount;
  out[whole].RegisterCount = registers;
}

void describeConstants(CompilerGLSL& compiler, const spirv_cross::ShaderResources& resources,
                       bool isVertex, const std::vector<SGlobalDefault>& defaults,
                       SShaderConstantTable& table) {
  // Only the first uniform buffer is described. Without one the table keeps BufferSize 0 and an
  // empty BlockName.
  if (resources.uniform_buffers.empty()) return;
  const Resource& block = resources.uniform_buffers.front();
  const spirv_cross::SPIRType& type = compiler.get_type(block.base_type_id);
  table.BlockName = isVertex ? "gv_VertexConstants" : "gv_PixelConstants";
  // The fixed per-stage name lets callers find the block in the GLSL text through BlockName.
  compiler.set_name(block.base_type_id, table.BlockName);
  compiler.unset_decoration(block.id, spv::DecorationBinding);
  table.BufferSize = static_cast<std::uint32_t>(compiler.get_declared_struct_size(type));
  // All globals of the file stay in the block; like Direct3D 9's constant tables, list only
  // those the program uses, in declaration order.
  std::vector<bool> used(type.member_types.size(), false);
  // Members that the program reads are those covered by an active range.
  for (const spirv_cross::BufferRange& range : compiler.get_active_buffer_ranges(block.id))
    used[range.index] = true;
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < type.member_types.size(); ++i)
    if (used[i]) order.push_back(i);
  // Member offsets grow in declaration order, so sorting by offset gives declaration order.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return compiler.type_struct_member_offset(type, a) < compiler.type_struct_member_offset(type, b);
  });
  for (std::uint32_t i : order)
    describeMember(compiler, type, i, compiler.get_member_name(block.base_type_id, i), 0, table.Constants);
  // Defaults are matched by full name. When two defaults share a name, the later one wins.
  for (SShaderConstantDesc& constant : table.Constants)
    for (const SGlobalDefault& entry : defaults)
      if (entry.Name == constant.Name) constant.Default = entry.Values;
  // Direct3D 9 gives every used constant registers of its own, in declaration order; a
  // struct's registers are those of its members.
  std::int32_t next = 0;
  // Example: float4 A, then struct S {float4 B; float C;}. A gets register 0. S and S.B both get
  // 1, because a struct entry takes the index without advancing it. S.C gets 2, and the next
  // constant starts at 3.
  for (SShaderConstantDesc& constant : table.Constants) {
    constant.RegisterIndex = next;
    if (constant.Type != EShaderConstantType::Struct) next += constant.RegisterCount;
  }
}

// Units are the compiler's bindings (the sampler registers); returns the samplers' ids in
// unit order.
std::vector<std::uint32_t> describeSamplers(CompilerGLSL& compiler,
                                            const spirv_cross::ShaderResources& resources,
                                            SShaderConstantTable& table) {
  // The pointers refer into `resources`, which outlives this call. Sorting by binding gives unit
  // order.
  std::vector<std::pair<std::uint32_t, const Resource*>> samplers;
  for (const Resource& sampler : resources.sampled_images)
    samplers.push_back({compiler.get_decoration(sampler.id, spv::DecorationBinding), &sampler});
  std::sort(samplers.begin(), samplers.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::uint32_t> ids;
  for (const auto& [binding, sampler] : samplers) {
    compiler.unset_decoration(sampler->id, spv::DecorationBinding);
    ids.push_back(sampler->id);
    // GlslName stays empty here. translateToGLSL fills it after compile(), using the returned ids
    // in the same order.
    table.Samplers.push_back(
        {compiler.get_name(sampler->id), "", static_cast<std::int32_t>(binding)});
  }
  return ids;
}

// HLSL fmod keeps the sign of x; GLSL mod does not.
const char* kFmod =
    "float gv_fmod(float x, float y) { return x - y * trunc(x / y); }\n"
    "vec2 gv_fmod(vec2 x, vec2 y) { return x - y * trunc(x / y); }\n"
    "vec3 gv_fmod(vec3 x, vec3 y) { return x - y * trunc(x / y); }\n"
    "vec4 gv_fmod(vec4 x, vec4 y) { return x - y * trunc(x / y); }\n";

std::string finishText(std::string glsl, const SStageFixups& fixups) {
  std::string defines = fixups.Defines;
  for (const auto& [name, expression] : fixups.Replacements)
    replaceDeclaration(glsl, defines, name, expression);
  // GLSL mod floors the quotient: gv_fmod(-5.5, 2.0) = -5.5 - 2 * trunc(-2.75) = -1.5, while mod
  // gives 0.5. Every standalone "mod" is renamed, and overloads for float through vec4 are added.
  if (findWord(glsl, "mod") != std::string::npos) {
    glsl = replaceWord(glsl, "mod", "gv_fmod");
    defines += kFmod;
  }
  // The compiler's own first line (its #version) is replaced. The compatibility profile supplies
  // gl_Vertex, gl_MultiTexCoord and the other built-ins the defines use, and the defines precede
  // every use. With no '\n' at all, npos + 1 wraps to 0 and the whole text is kept.
  const size_t firstLineEnd = glsl.find('\n');
  return "#version 330 compatibility\n" + defines + glsl.substr(firstLineEnd + 1);
}

}  // namespace

// This is a linear search returning the first constant with that name, or nullptr. Struct members
// are found by names such as "Lights[1].Color".
const SShaderConstantDesc* SShaderConstantTable::findConstant(const std::string& name) const {
  for (const auto& constant : Constants)
    if (constant.Name == name) return &constant;
  return nullptr;
}

const SShaderSamplerDesc* SShaderConstantTable::findSampler(const std::string& name) const {
  for (const auto& sampler : Samplers)
    if (sampler.Name == name) return &sampler;
  return nullptr;
}

// Every field takes part in the comparison, Default included.
bool SShaderConstantDesc::operator==(const SShaderConstantDesc& other) const {
  return Name == other.Name && RegisterIndex == other.RegisterIndex &&
         RegisterCount == other.RegisterCount && Offset == other.Offset && Size == other.Size &&
         Type == other.Type && Elements == other.Elements &&
         ElementStride == other.ElementStride && RegisterBytes == other.RegisterBytes &&
         ColumnRegisters == other.ColumnRegisters && Default == other.Default;
}

bool SShaderConstantTable::operator==(const SShaderConstantTable& other) const {
  return BufferSize == other.BufferSize && BlockName == other.BlockName &&
         Constants == other.Constants && Samplers == other.Samplers;
}

namespace {

// Only "vec2" to "vec4" count their digit. Any other type, float or ivec3 alike, counts as 1.
unsigned componentsOf(const std::string& glslType) {
  if (glslType.size() == 4 && glslType.compare(0, 3, "vec") == 0) return glslType[3] - '0';
  return 1;
}

// `name` (written with `writtenType`) read as `readType`.
std::string readAs(const std::string& name, const std::string& writtenType,
                   const std::string& readType) {
  // Written vec4, read vec2 gives "(name.xy)". Written vec2, read vec4 gives "vec4(name, 0.0,
  // 1.0)". Written float, read vec3 gives "vec3(name, 0.0, 0.0)".
  static const char* const kSwizzles[] = {"", ".x", ".xy", ".xyz", ".xyzw"};
  static const char* const kFill[] = {"", "0.0", "0.0", "0.0", "1.0"};
  const unsigned written = componentsOf(writtenType), read = componentsOf(readType);
  if (read < written) return "(" + name + kSwizzles[read] + ")";
  std::string expression = readType + "(" + name;
  for (unsigned i = written + 1; i <= read; ++i) expression += std::string(", ") + kFill[i];
  return expression + ")";
}

}  // namespace

// Only pixel inputs named gv_var_ are changed; every other line is copied as is. Each copied line
// ends with '\n', even a last line that had none.
void matchInterpolators(const std::string& vertexGlsl, std::string& pixelGlsl) {
  std::map<std::string, std::string> written;  // vertex output -> its type
  forEachLine(vertexGlsl, [&](const std::string& line, size_t) {
    SDeclaration declaration;
    if (parseDeclaration(line, declaration) && declaration.Direction == "out")
      written[declaration.Name] = declaration.Type;
  });
  std::string matched;
  struct SRead {
    std::string Name, Declaration, Expression;
  };
  std::vector<SRead> reads;
  forEachLine(pixelGlsl, [&](const std::string& line, size_t) {
    SDeclaration input;
    if (!parseDeclaration(line, input) || input.Direction != "in" ||
        input.Name.compare(0, 7, "gv_var_") != 0) {
      matched += line + "\n";
      return;
    }
    const auto output = written.find(input.Name);
    if (output == written.end()) {
      // An input the vertex program never writes becomes a zero constant, so nothing is left
      // unlinked.
      matched += "const " + input.Type + " " + input.Name + " = " + input.Type + "(0);\n";
    } else if (output->second != input.Type) {
      // The input is redeclared with the vertex output's type, and its later uses are rewritten
      // below.
      const std::string declaration = "in " + output->second + " " + input.Name + ";";
      matched += declaration + "\n";
      reads.push_back({input.Name, declaration, readAs(input.Name, output->second, input.Type)});
    } else {
      matched += line + "\n";
    }
  });
  // The uses after the declarations read the components the pixel program asked for.
  for (const SRead& read : reads) {
    // The uses are rewritten only after the first occurrence of the new declaration, which leaves
    // the declaration itself unchanged.
    const size_t after = matched.find(read.Declaration) + read.Declaration.size();
    matched = matched.substr(0, after) + replaceWord(matched.substr(after), read.Name, read.Expression);
  }
  pixelGlsl = std::move(matched);
}

bool isValidSpirvModule(const ShaderCode& code) {
  constexpr std::uint32_t kMagic = 0x07230203;
  // Checking the SPIR-V magic number rejects empty or foreign data before the validator runs. The
  // validator is built once, targets the Vulkan 1.0 rules and is shared by all calls.
  if (code.empty() || code[0] != kMagic) return false;
  // The translator trusts its input: a single flipped bit in an id can make it read out of
  // bounds, so everything read back from files passes the full validator first.
  static const spvtools::SpirvTools validator(SPV_ENV_VULKAN_1_0);
  return validator.Validate(code);
}

namespace {

// readNotes strips these prefixes, so the note texts start with the GLSL and with the table text.
constexpr const char* kGlslNote = "gv-glsl ";
constexpr const char* kTableNote = "gv-table ";

// The header line reads like "vertex 64 gv_VertexConstants", with "-" standing for an empty block
// name so the field stays one token. Names hold no spaces, so space-separated fields read back.
// Default is not written; it comes back from the gv-default notes.
std::string tableText(const SShaderConstantTable& table, bool isVertex) {
  std::ostringstream text;
  text << (isVertex ? "vertex" : "pixel") << ' ' << table.BufferSize << ' '
       << (table.BlockName.empty() ? "-" : table.BlockName) << '\n';
  for (const SShaderConstantDesc& c : table.Constants)
    text << "c " << c.Name << ' ' << c.RegisterIndex << ' ' << c.RegisterCount << ' ' << c.Offset
         << ' ' << c.Size << ' ' << static_cast<int>(c.Type) << ' ' << c.Elements << ' '
         << c.ElementStride << ' ' << c.RegisterBytes << ' ' << c.ColumnRegisters << '\n';
  for (const SShaderSamplerDesc& sampler : table.Samplers)
    text << "s " << sampler.Name << ' ' << sampler.GlslName << ' ' << sampler.Unit << '\n';
  return text.str();
}

// The stage must match, so a pixel table is never taken for a vertex one. A constant is rejected
// if its type is outside 0..2, it runs past BufferSize, or it has zero elements. Any other record
// tag fails the whole table.
bool readTableText(const std::string& note, bool isVertex, SShaderConstantTable& table) {
  std::istringstream text(note);
  std::string stage, kind;
  if (!(text >> stage >> table.BufferSize >> table.BlockName) ||
      stage != (isVertex ? "vertex" : "pixel"))
    return false;
  if (table.BlockName == "-") table.BlockName.clear();
  while (text >> kind) {
    if (kind == "c") {
      SShaderConstantDesc c;
      int type = 0;
      if (!(text >> c.Name >> c.RegisterIndex >> c.RegisterCount >> c.Offset >> c.Size >> type >>
            c.Elements >> c.ElementStride >> c.RegisterBytes >> c.ColumnRegisters) ||
          type < 0 || type > 2 || c.Offset + c.Size > table.BufferSize || c.Elements == 0)
        return false;
      c.Type = static_cast<EShaderConstantType>(type);
      table.Constants.push_back(c);
    } else if (kind == "s") {
      SShaderSamplerDesc sampler;
      if (!(text >> sampler.Name >> sampler.GlslName >> sampler.Unit)) return false;
      table.Samplers.push_back(sampler);
    } else {
      return false;
    }
  }
  return true;
}

// The translation the compiler kept inside the code, when there is one for this stage.
bool readEmbeddedTranslation(const ShaderCode& code, bool isVertex, STranslatedShader& out) {
  // Exactly one note of each kind is required; zero or several lead to a fresh translation.
  const std::vector<std::string> glsl = readNotes(code, kGlslNote);
  const std::vector<std::string> table = readNotes(code, kTableNote);
  STranslatedShader result;
  if (glsl.size() != 1 || table.size() != 1 || !readTableText(table[0], isVertex, result.Table))
    return false;
  // Defaults are joined to constants by name, as describeConstants does.
  for (const SGlobalDefault& entry : readGlobalDefaults(code))
    for (SShaderConstantDesc& constant : result.Table.Constants)
      if (constant.Name == entry.Name) constant.Default = entry.Values;
  result.Glsl = glsl[0];
  out = std::move(result);
  return true;
}

}  // namespace

void embedTranslation(ShaderCode& code, const STranslatedShader& translated, bool isVertex) {
  // Both notes go in one call, so readEmbeddedTranslation finds them together.
  embedNotes(code, {kGlslNote + translated.Glsl, kTableNote + tableText(translated.Table, isVertex)});
}

bool hasEmbeddedTranslation(const ShaderCode& code, bool isVertex) {
  STranslatedShader ignored;
  // This parses the full table and throws the result away, so it accepts exactly what
  // translateToGLSL would reuse.
  return readEmbeddedTranslation(code, isVertex, ignored);
}

bool translateToGLSL(const ShaderCode& code, bool isVertex, STranslatedShader& out,
                     std::string* errors) {
  // A translation kept for this stage returns at once, without parsing the module.
  if (readEmbeddedTranslation(code, isVertex, out)) return true;
  try {
    // Parsing and compile() report failure by exception, which the catch below turns into
    // `errors`.
    CompilerGLSL compiler(code);
    CompilerGLSL::Options options;
    // Desktop GLSL 330 without the 420pack extension, to match the "#version 330 compatibility"
    // header finishText writes.
    options.version = 330;
    options.es = false;
    options.enable_420pack_extension = false;
    compiler.set_common_options(options);
    const spirv_cross::ShaderResources resources = compiler.get_shader_resources();
    STranslatedShader result;
    SStageFixups fixups;
    renameStageIO(compiler, resources, isVertex, fixups);
    // The defaults come from the gv-default notes the compiler put into this code.
    describeConstants(compiler, resources, isVertex, readGlobalDefaults(code), result.Table);
    const std::vector<std::uint32_t> samplerIds =
        describeSamplers(compiler, resources, result.Table);
    std::string glsl = compiler.compile();
    // Names are final only after compiling (reserved words get renamed).
    for (size_t i = 0; i < result.Table.Samplers.size(); ++i)
      result.Table.Samplers[i].GlslName = compiler.get_name(samplerIds[i]);
    // `out` is assigned only on success, so a failed call leaves it unchanged.
    result.Glsl = finishText(std::move(glsl), fixups);
    out = std::move(result);
    return true;
  } catch (const std::exception& e) {
    // `errors` is optional; with null, only the false result reports the failure.
    if (errors) *errors = std::string("GLSL translation failed: ") + e.what();
    return false;
  }
}

}  // namespace gv::engine
