// The end of a module's life on Windows, where static destructors run inside DllMain under the
// loader lock.
//
// Whether the process is ending with its other threads already gone: Windows ends every other
// thread, wherever it stood, before it unloads the DLLs whose static destructors then run, so such
// a destructor must neither join a worker nor wait for one, nor tear down an object of the system
// whose threads are gone (Media Foundation's). Elsewhere static destructors run while the other
// threads still run, and the answer is always no.
//
// Keeping the module loaded: a module that has started what outlives a call (a worker thread, an
// object the system calls back into) asks to stay loaded until the process ends. A FreeLibrary then
// unloads nothing: no destructor joins a thread under the loader lock, and no thread or callback is
// left running in code that is gone. Its static destructors run only at the end of the process.
#pragma once

namespace orvix {

#if defined(_WIN32)
bool ProcessThreadsEnded();
void KeepModuleLoaded();
#else
inline bool ProcessThreadsEnded() { return false; }
inline void KeepModuleLoaded() {}
#endif

}  // namespace orvix
