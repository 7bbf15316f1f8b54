// The embedded JavaScript engine that evaluates a project's expressions. Every evaluation sees
// only what its scope hands it, in an environment whose built-ins are frozen and from which all
// it added is removed afterwards, so no expression can leave anything behind for another and
// every frame's value depends on that frame alone.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace hostapp {

// An expression's value: one number, or an array of numbers.
struct ExpressionValue {
    std::vector<double> numbers;
    bool array = false;
};

// An expression that cannot be evaluated; what() is the engine's message ("SyntaxError: ...").
struct ExpressionFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The composition as an expression sees it through thisComp.
struct ExpressionComp {
    double width = 0.0, height = 0.0;
    double duration = 0.0, frameDuration = 0.0;  // seconds
    // thisComp.layer(name): the layer's id, or ExpressionFailure saying why there is none.
    std::function<int(const std::string& name)> findLayer;
    // Property number `property` of the layer's transform (in the order of transformNames) at
    // the evaluation's time, read only when the expression reads it.
    std::function<ExpressionValue(int layer, int property)> transform;
    std::vector<std::string> transformNames;  // thisComp.layer(name).transform.position ...
};

struct ExpressionScope {
    double time = 0.0;      // `time`, in seconds
    ExpressionValue value;  // `value`: the property's own value at that time
    const ExpressionComp* comp = nullptr;
    uint64_t randomSeed = 0;  // Math.random() draws a sequence that depends on this alone
};

class ExpressionEngine {
public:
    static constexpr std::chrono::milliseconds DEFAULT_TIME_LIMIT{1000};
    static constexpr size_t DEFAULT_MEMORY_LIMIT = size_t(256) << 20;

    explicit ExpressionEngine(std::chrono::milliseconds timeLimit = DEFAULT_TIME_LIMIT,
                              size_t memoryLimit = DEFAULT_MEMORY_LIMIT);
    ~ExpressionEngine();
    ExpressionEngine(const ExpressionEngine&) = delete;
    ExpressionEngine& operator=(const ExpressionEngine&) = delete;

    // The value of the text's last statement: a number when dimension is 0, otherwise an array of
    // exactly dimension numbers. Throws ExpressionFailure. An evaluation made from inside another
    // (a layer's transform read by an expression) shares the outer one's time limit.
    ExpressionValue Evaluate(const std::string& text, const ExpressionScope& scope, size_t dimension);

    std::chrono::milliseconds TimeLimit() const { return timeLimit_; }

    struct State;

private:
    std::chrono::milliseconds timeLimit_;
    State* state_;
};

}  // namespace hostapp
