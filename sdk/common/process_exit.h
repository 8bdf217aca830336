// Whether the process is ending with its other threads already gone. Windows ends every other
// thread, wherever it stood, before it unloads the DLLs whose static destructors then run: such a
// destructor must neither join a worker nor wait for one. Elsewhere static destructors run while
// the other threads still run, and the answer is always no.
#pragma once

namespace orvix {

#if defined(_WIN32)
bool ProcessThreadsEnded();
#else
inline bool ProcessThreadsEnded() { return false; }
#endif

}  // namespace orvix
