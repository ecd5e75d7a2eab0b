#pragma once
// Rewrites of preprocessed HLSL (macros expanded, includes inlined between "#line" directives)
// that let glslang's HLSL front end take what the Direct3D 9 compiler takes. Every rewrite
// keeps each line break and each directive line where it was, so the compiler's file and line
// numbers still match the files the user wrote.
#include <string>

namespace gv::engine {

// A construct the rewrites found and cannot hand on: where it is (offset into the text, npos
// for the whole text) and what it is, in plain words.
struct SRewriteProblem {
  size_t Offset = 0;
  std::string Message;
};

// Effect-file constructs the front end does not parse replaced by blanks: technique blocks,
// global texture declarations, `= sampler_state {...}` initialisers and the immediate
// sampler form `sampler2D S { ... };`.
std::string blankEffectConstructs(const std::string& text);

// Function definitions that neither `entry` nor a global initialiser can reach, blanked: the
// Direct3D compiler never type-checks them, glslang would. Nothing changes when `entry` is not
// defined in the text (the front end then names the missing entry).
std::string removeUnreachableFunctions(const std::string& text, const std::string& entry);

// `float2 o[2] = {1, 2, 3, 4};` written as `float2 o[2] = {float2(1, 2), float2(3, 4)};`.
std::string groupFlatInitialisers(const std::string& text);

// Globals that functions write to (Direct3D gives each run a private copy) read through a
// static copy, made from the constant at the start of `entry`.
std::string copyWrittenGlobals(const std::string& text, const std::string& entry);

// `= (float[4])v` in a declaration written as `= {(v)[0], (v)[1], (v)[2], (v)[3]}`; an array
// cast elsewhere, or a constructor assigned to (`float2(a, b) = v;`), is reported in `problem`.
std::string rewriteArrayCasts(const std::string& text, SRewriteProblem& problem);

// True with `problem` set when the text uses a construct no rewrite can hand on (noise(),
// assembly blocks), which the front end would refuse with an unclear message or not survive.
bool findUnsupportedConstruct(const std::string& text, SRewriteProblem& problem);

// Calls of lit() go to gv_lit, defined by litDefinition(): glslang's own lit gives n_dot_h * m
// for the specular term instead of pow(n_dot_h, m).
std::string rewriteLitCalls(const std::string& text);
const char* litDefinition();

// Everything above in order; false with `problem` set when a construct cannot be handed on
// or `entry` is not defined.
// `helpers` receives definitions the rewritten text needs (placed before it, as a preamble).
bool prepareForFrontEnd(const std::string& preprocessed, const std::string& entry,
                        std::string& rewritten, std::string& helpers, SRewriteProblem& problem);

// "file:line" of `offset` in a preprocessed text whose first lines belong to `sourceName`.
std::string describeLocation(const std::string& text, size_t offset, const std::string& sourceName);

}  // namespace gv::engine
