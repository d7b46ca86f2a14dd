// A host (the snapshot tool, say) may finish its own work when the program ends the process,
// and choose the process's exit status from the program's result code.
#pragma once

namespace platform::kernel {

using ExitHook = int (*)(int resultCode);

void SetExitHook(ExitHook hook);
// The status the process ends with: the hook's answer, or the result code itself.
int RunExitHook(int resultCode);

}  // namespace platform::kernel
