// Start-up of the launcher.
#pragma once

namespace torvanel {

// The program's main routine: assembles the application, creates the managed state, registers the
// scheme `jogo` and the command handler, produces the compiled-in context on its own thread and runs
// the event loop. Returns the event loop's exit status; a build that fails stops the process with
// "erro ao abrir o TORVANEL: " and the cause.
int iniciar_aplicativo();

}  // namespace torvanel
