// Options of the expression engine on top of its packaged configuration, included where that
// configuration takes overrides: errors are C++ exceptions, so they unwind the host's own frames,
// and an interrupt check stops an expression that runs past its time limit.
#define DUK_USE_CPP_EXCEPTIONS
#define DUK_USE_INTERRUPT_COUNTER
#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) ExpressionTimedOut(udata)
extern "C++" int ExpressionTimedOut(void* udata);
