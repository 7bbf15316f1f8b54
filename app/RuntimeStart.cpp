// How the parallel runtime's idle workers wait, set before the runtime reads its settings.
// By default they spin for milliseconds after every parallel loop before they sleep; on a
// machine that also runs other work those spinning workers take the cores the render needs,
// and frames rendered side by side take them from each other. Idle workers sleep at once
// instead. The runtime reads its settings as the process starts, before any of our
// constructors run, so this runs from the executable's pre-initialisation array, which the
// loader calls first. A setting the user's environment already makes is kept.
#include <cstdlib>

namespace {

void SetIdleWait(int, char**, char**)
{
    setenv("OMP_WAIT_POLICY", "passive", 0);
}

}  // namespace

__attribute__((section(".preinit_array"), used)) static void (*const s_setIdleWait)(int, char**, char**) = SetIdleWait;
