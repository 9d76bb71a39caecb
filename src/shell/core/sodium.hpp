// libsodium's one initialisation for the whole program. Every user of its cryptography calls
// `sodium_ready` first: the first call initialises the library (picking its fastest code for this
// processor), later ones only check that this has happened.
#pragma once

namespace shell {

// Initialises libsodium once; a library that cannot start is a program error (fatal.hpp).
void sodium_ready();

}  // namespace shell
