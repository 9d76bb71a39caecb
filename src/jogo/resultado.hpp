// The game module's result type: a value, or one Portuguese text that the page shows unchanged.
#pragma once

#include "shell/core/result.hpp"

namespace jogo {

template <class T>
using Resultado = shell::Result<T>;
using shell::error;
using shell::Error;

}  // namespace jogo
