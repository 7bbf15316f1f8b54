// The packaged shader compiler calls glslang's process and thread set-up of the releases it
// was made for; the packaged glslang no longer carries them. The process set-up makes the
// per-thread index of the parser's pool allocator (each parse then installs its own pool);
// threads need nothing more.
namespace glslang {
bool InitializePoolIndex();
bool InitProcess()
{
    static const bool ready = InitializePoolIndex();
    return ready;
}
bool InitThread() { return true; }
}  // namespace glslang
