// Ending the application from inside: the backend ends its event loop and the program's run returns
// `status`. Callable from any thread; defined by the backend.
#pragma once

namespace shell {

void request_exit(int status);

}  // namespace shell
