// Expressions run in Duktape, built with C++ exceptions and an execution time limit
// (app/expressions/DuktapeOptions.h). Engine errors never leave a protected call: each
// evaluation runs inside duk_safe_call, in an environment of its depth of nesting that is locked
// down once and cleaned after every use (a fresh environment costs about ten evaluations).
#include "app/expressions/ExpressionEngine.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "duktape.h"

namespace hostapp {

namespace {

// One evaluation in progress; nested ones (a transform read from inside an expression) stack up.
struct Running {
    const ExpressionScope* scope;
    duk_context* thread;
    uint64_t random;
};

}  // namespace

struct ExpressionEngine::State {
    duk_context* root = nullptr;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    size_t memoryUsed = 0;
    size_t memoryLimit = 0;
    std::vector<Running> running;
    // One locked-down environment per depth of nesting, kept in the heap stash; null until made,
    // and again after an evaluation left it changed.
    std::vector<duk_context*> environments;
};

namespace {

using State = ExpressionEngine::State;

// Each block carries its size in front, so that the engine's memory can be held to its limit.
constexpr size_t BLOCK_HEADER = 16;

void* Allocate(void* udata, duk_size_t size)
{
    State& s = *static_cast<State*>(udata);
    if (size > s.memoryLimit - s.memoryUsed) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + BLOCK_HEADER));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    s.memoryUsed += size;
    return block + BLOCK_HEADER;
}

size_t BlockSize(void* ptr)
{
    size_t size;
    std::memcpy(&size, static_cast<unsigned char*>(ptr) - BLOCK_HEADER, sizeof size);
    return size;
}

void Free(void* udata, void* ptr)
{
    if (!ptr) return;
    State& s = *static_cast<State*>(udata);
    s.memoryUsed -= BlockSize(ptr);
    std::free(static_cast<unsigned char*>(ptr) - BLOCK_HEADER);
}

void* Reallocate(void* udata, void* ptr, duk_size_t size)
{
    if (!ptr) return Allocate(udata, size);
    if (size == 0) {
        Free(udata, ptr);
        return nullptr;
    }
    State& s = *static_cast<State*>(udata);
    const size_t old = BlockSize(ptr);
    if (size > old && size - old > s.memoryLimit - s.memoryUsed) return nullptr;
    auto* block = static_cast<unsigned char*>(std::realloc(static_cast<unsigned char*>(ptr) - BLOCK_HEADER, size + BLOCK_HEADER));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    s.memoryUsed = s.memoryUsed - old + size;
    return block + BLOCK_HEADER;
}

// Reached only through an error outside every protected call, which this file never makes.
void Fatal(void*, const char* message)
{
    std::fprintf(stderr, "expression engine: fatal error: %s\n", message ? message : "");
    std::abort();
}

State& StateOf(duk_context* ctx)
{
    duk_memory_functions functions;
    duk_get_memory_functions(ctx, &functions);
    return *static_cast<State*>(functions.udata);
}

// splitmix64 to spread the seed, xorshift64* for the draws: 53 random bits per number.
uint64_t SpreadSeed(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x ? x : 1;
}

duk_ret_t Random(duk_context* ctx)
{
    uint64_t& x = StateOf(ctx).running.back().random;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    duk_push_number(ctx, (double)((x * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53);
    return 1;
}

void PushValue(duk_context* ctx, const ExpressionValue& value)
{
    if (!value.array) {
        duk_push_number(ctx, value.numbers.empty() ? 0.0 : value.numbers[0]);
        return;
    }
    const duk_idx_t array = duk_push_array(ctx);
    for (size_t i = 0; i < value.numbers.size(); ++i) {
        duk_push_number(ctx, value.numbers[i]);
        duk_put_prop_index(ctx, array, (duk_uarridx_t)i);
    }
}

// The getter of transform property number `magic` of the layer whose id the transform object holds.
duk_ret_t TransformGetter(duk_context* ctx)
{
    const int property = duk_get_current_magic(ctx);
    duk_push_this(ctx);
    duk_get_prop_string(ctx, -1, DUK_HIDDEN_SYMBOL("layer"));
    const int layer = duk_get_int(ctx, -1);
    ExpressionValue value;
    try {
        value = StateOf(ctx).running.back().scope->comp->transform(layer, property);
    } catch (const std::exception& failure) {
        duk_error(ctx, DUK_ERR_ERROR, "%s", failure.what());
    }
    PushValue(ctx, value);
    return 1;
}

duk_ret_t Layer(duk_context* ctx)
{
    if (!duk_is_string(ctx, 0)) duk_error(ctx, DUK_ERR_TYPE_ERROR, "thisComp.layer() expects a layer's name");
    const std::string name = duk_get_string(ctx, 0);
    int id = 0;
    try {
        id = StateOf(ctx).running.back().scope->comp->findLayer(name);
    } catch (const std::exception& failure) {
        duk_error(ctx, DUK_ERR_ERROR, "%s", failure.what());
    }
    const duk_idx_t layer = duk_push_object(ctx);
    duk_push_string(ctx, name.c_str());
    duk_put_prop_string(ctx, layer, "name");
    const duk_idx_t transform = duk_push_object(ctx);
    duk_push_int(ctx, id);
    duk_put_prop_string(ctx, transform, DUK_HIDDEN_SYMBOL("layer"));
    const std::vector<std::string>& names = StateOf(ctx).running.back().scope->comp->transformNames;
    for (size_t p = 0; p < names.size(); ++p) {
        duk_push_string(ctx, names[p].c_str());
        duk_push_c_function(ctx, TransformGetter, 0);
        duk_set_magic(ctx, -1, (duk_int_t)p);
        duk_def_prop(ctx, transform, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE);
    }
    duk_put_prop_string(ctx, layer, "transform");
    return 1;
}

void PutNumber(duk_context* ctx, duk_idx_t object, const char* key, double value)
{
    duk_push_number(ctx, value);
    duk_put_prop_string(ctx, object, key);
}

// Run once in a new environment, after Math.random is replaced: every object reachable from
// the global object is frozen and the global object's own bindings become read-only, so that an
// expression can leave nothing behind but new globals. The function it gives deletes those after
// each evaluation and answers whether the environment is as it was (else it is made afresh).
const char* const LOCKDOWN = R"js((function (g) {
  // Frozen means visited; the global object itself stays open for new globals.
  function freeze(v) {
    if (v === null || v === undefined || (typeof v !== 'object' && typeof v !== 'function') || v === g || Object.isFrozen(v)) return;
    Object.freeze(v);
    var names = Object.getOwnPropertyNames(v);
    for (var i = 0; i < names.length; i++) {
      var d = Object.getOwnPropertyDescriptor(v, names[i]);
      freeze(d.value); freeze(d.get); freeze(d.set);
    }
    freeze(Object.getPrototypeOf(v));
  }
  var baseline = Object.create(null);
  var own = Object.getOwnPropertyNames(g);
  for (var i = 0; i < own.length; i++) {
    var d = Object.getOwnPropertyDescriptor(g, own[i]);
    freeze(d.value); freeze(d.get); freeze(d.set);
    Object.defineProperty(g, own[i], 'value' in d ? {writable: false, configurable: false} : {configurable: false});
    baseline[own[i]] = true;
  }
  var proto = Object.getPrototypeOf(g);
  freeze(proto);
  var names = Object.getOwnPropertyNames, extensible = Object.isExtensible, prototypeOf = Object.getPrototypeOf;
  return function () {
    var left = names(g), clean = extensible(g) && prototypeOf(g) === proto;
    for (var i = 0; i < left.length; i++)
      if (!(left[i] in baseline) && !delete g[left[i]]) clean = false;
    return clean;
  };
})(this))js";

// Makes the locked-down environment in a new thread (run inside duk_safe_call); leaves the
// clean-up function in the environment's stash.
duk_ret_t LockDown(duk_context* ctx, void*)
{
    duk_push_global_object(ctx);
    duk_get_prop_string(ctx, -1, "Math");
    duk_push_c_function(ctx, Random, 0);
    duk_put_prop_string(ctx, -2, "random");
    duk_pop_2(ctx);
    duk_eval_string(ctx, LOCKDOWN);
    duk_push_global_stash(ctx);
    duk_swap_top(ctx, -2);
    duk_put_prop_string(ctx, -2, "cleanUp");
    duk_pop(ctx);
    return 0;
}

duk_ret_t CleanUp(duk_context* ctx, void*)
{
    duk_push_global_stash(ctx);
    duk_get_prop_string(ctx, -1, "cleanUp");
    duk_call(ctx, 0);
    return 1;
}

// The environment for evaluations at this depth of nesting, made where there is none.
duk_context* Environment(State& s, size_t depth)
{
    if (s.environments.size() <= depth) s.environments.resize(depth + 1, nullptr);
    if (s.environments[depth]) return s.environments[depth];
    // Preparing an environment is the engine's work, not the expression's: it does not count
    // against the time limit of an evaluation already running.
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = s.deadline;
    s.deadline = std::chrono::steady_clock::time_point::max();
    struct RestoreDeadline {
        State& s;
        std::chrono::steady_clock::time_point deadline, started;
        ~RestoreDeadline()
        {
            if (deadline != std::chrono::steady_clock::time_point::max())
                s.deadline = deadline + (std::chrono::steady_clock::now() - started);
        }
    } restore{s, deadline, started};
    duk_push_heap_stash(s.root);
    duk_push_thread_new_globalenv(s.root);
    duk_context* thread = duk_get_context(s.root, -1);
    // Kept alive by the stash; a made-afresh environment replaces the old one there.
    duk_put_prop_index(s.root, -2, (duk_uarridx_t)depth);
    duk_pop(s.root);
    if (duk_safe_call(thread, LockDown, nullptr, 0, 1) != DUK_EXEC_SUCCESS) {
        const std::string message = duk_safe_to_string(thread, -1);
        duk_pop(thread);
        throw ExpressionFailure("the expression engine could not prepare its environment: " + message);
    }
    duk_pop(thread);
    return s.environments[depth] = thread;
}

// The globals an expression sees besides the language's own: time, value and thisComp.
void DefineGlobals(duk_context* ctx, const ExpressionScope& scope)
{
    duk_push_global_object(ctx);
    const duk_idx_t global = duk_get_top_index(ctx);
    PutNumber(ctx, global, "time", scope.time);
    PushValue(ctx, scope.value);
    duk_put_prop_string(ctx, global, "value");
    if (scope.comp) {
        const duk_idx_t comp = duk_push_object(ctx);
        PutNumber(ctx, comp, "width", scope.comp->width);
        PutNumber(ctx, comp, "height", scope.comp->height);
        PutNumber(ctx, comp, "duration", scope.comp->duration);
        PutNumber(ctx, comp, "frameDuration", scope.comp->frameDuration);
        duk_push_c_function(ctx, Layer, 1);
        duk_put_prop_string(ctx, comp, "layer");
        duk_put_prop_string(ctx, global, "thisComp");
    }
    duk_pop(ctx);
}

// A short text of a JavaScript value for a message, "string \"abc\"".
std::string DescribeValue(duk_context* ctx, duk_idx_t index)
{
    const char* type = duk_is_string(ctx, index) ? "string" : duk_is_array(ctx, index) ? "array"
                       : duk_is_boolean(ctx, index) ? "boolean" : duk_is_undefined(ctx, index) ? "undefined"
                       : duk_is_null(ctx, index) ? "null" : duk_is_number(ctx, index) ? "number" : "object";
    std::string text = duk_safe_to_string(ctx, index);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    if (duk_is_string(ctx, index)) text = "\"" + text + "\"";
    return std::string(type) + " " + text;
}

double RequireFinite(duk_context* ctx, duk_idx_t index, const char* what)
{
    if (!duk_is_number(ctx, index))
        duk_error(ctx, DUK_ERR_TYPE_ERROR, "%s is %s, expected a number", what, DescribeValue(ctx, index).c_str());
    const double v = duk_get_number(ctx, index);
    if (!std::isfinite(v)) duk_error(ctx, DUK_ERR_RANGE_ERROR, "%s is %s, expected a finite number", what, DescribeValue(ctx, index).c_str());
    return v;
}

struct Job {
    const std::string* text;
    const ExpressionScope* scope;
    size_t dimension;
    ExpressionValue result;
};

ExpressionValue ReadResult(duk_context* ctx, duk_idx_t index, size_t dimension)
{
    ExpressionValue result;
    if (dimension == 0) {
        result.numbers.push_back(RequireFinite(ctx, index, "the result"));
        return result;
    }
    if (!duk_is_array(ctx, index))
        duk_error(ctx, DUK_ERR_TYPE_ERROR, "the result is %s, expected an array of %d numbers",
                  DescribeValue(ctx, index).c_str(), (int)dimension);
    const size_t length = duk_get_length(ctx, index);
    if (length != dimension)
        duk_error(ctx, DUK_ERR_RANGE_ERROR, "the result has %d elements, expected %d", (int)length, (int)dimension);
    result.array = true;
    for (size_t i = 0; i < dimension; ++i) {
        duk_get_prop_index(ctx, index, (duk_uarridx_t)i);
        const std::string what = "element " + std::to_string(i) + " of the result";
        result.numbers.push_back(RequireFinite(ctx, -1, what.c_str()));
        duk_pop(ctx);
    }
    return result;
}

// Runs inside duk_safe_call, so every engine error in set-up, compilation and evaluation is caught.
duk_ret_t RunJob(duk_context* ctx, void* udata)
{
    Job& job = *static_cast<Job*>(udata);
    DefineGlobals(ctx, *job.scope);
    duk_push_string(ctx, "expression");
    duk_compile_lstring_filename(ctx, DUK_COMPILE_EVAL, job.text->data(), job.text->size());
    duk_call(ctx, 0);
    job.result = ReadResult(ctx, -1, job.dimension);
    return 0;
}

}  // namespace

}  // namespace hostapp

// The engine's interrupt check names this function without a namespace.
int ExpressionTimedOut(void* udata)
{
    return std::chrono::steady_clock::now() > static_cast<hostapp::State*>(udata)->deadline;
}

namespace hostapp {

ExpressionEngine::ExpressionEngine(std::chrono::milliseconds timeLimit, size_t memoryLimit)
    : timeLimit_(timeLimit), state_(new State)
{
    state_->memoryLimit = memoryLimit;
    state_->root = duk_create_heap(Allocate, Reallocate, Free, state_, Fatal);
    if (!state_->root) {
        delete state_;
        throw std::runtime_error("the expression engine could not start (out of memory)");
    }
}

ExpressionEngine::~ExpressionEngine()
{
    duk_destroy_heap(state_->root);
    delete state_;
}

ExpressionValue ExpressionEngine::Evaluate(const std::string& text, const ExpressionScope& scope, size_t dimension)
{
    State& s = *state_;
    const bool outermost = s.running.empty();
    if (outermost) s.deadline = std::chrono::steady_clock::now() + timeLimit_;
    struct EndOfEvaluation {
        State& s;
        bool outermost;
        ~EndOfEvaluation()
        {
            if (outermost) s.deadline = std::chrono::steady_clock::time_point::max();
        }
    } end{s, outermost};
    const size_t depth = s.running.size();
    duk_context* thread = Environment(s, depth);
    s.running.push_back(Running{&scope, thread, SpreadSeed(scope.randomSeed)});
    Job job{&text, &scope, dimension, {}};
    const duk_int_t rc = duk_safe_call(thread, RunJob, &job, 0, 1);
    std::string message;
    if (rc != DUK_EXEC_SUCCESS) message = duk_safe_to_string(thread, -1);
    duk_pop(thread);
    const bool timedOut = outermost && std::chrono::steady_clock::now() > s.deadline;
    // What the expression added to the environment goes; one it cannot undo is made afresh.
    const bool clean = !timedOut && duk_safe_call(thread, CleanUp, nullptr, 0, 1) == DUK_EXEC_SUCCESS &&
                       duk_get_boolean(thread, -1);
    if (!timedOut) duk_pop(thread);
    if (!clean) s.environments[depth] = nullptr;
    s.running.pop_back();
    if (rc != DUK_EXEC_SUCCESS) {
        if (timedOut) message += " (the expression ran past its time limit of " + std::to_string(timeLimit_.count()) + " ms)";
        throw ExpressionFailure(message);
    }
    return job.result;
}

}  // namespace hostapp
