// The launcher's three commands as the page invokes them through `ponte`: `jogo_estado`,
// `jogo_atualizar` and `jogo_abrir` (whose settings script and game page address are made in
// script_ajustes and pagina_jogo).
#pragma once

#include <string_view>

#include "jogo/estado.hpp"
#include "jogo/resultado.hpp"
#include "shell/core/invocation.hpp"

namespace jogo {

// The command handler installed at start-up. Answers the invocation (now, or later from a task
// for `jogo_atualizar`) and returns true for the three names; any other name is left unanswered
// and gives false, so that the shell answers with its error for a command that does not exist.
bool despachar_comandos(shell::Invocation& inv);

// The managed Estado, or the shell's error for a state that is not managed, naming the type,
// `argumento` and `comando`.
Resultado<Estado*> obter_estado(std::string_view comando, std::string_view argumento, const shell::Invocation& inv);

}  // namespace jogo
