// The trust anchors of the program's HTTPS clients (game downloads, self-update): Mozilla's root
// set as Debian's ca-certificates ships it, copied into the program at build time so that the
// system's store is never read. The test build adds the test root of the fixtures
// (tests/fixtures/download/raiz-teste.pem).
#pragma once

#include <string_view>

namespace shell {

// Every root, PEM, one after another.
std::string_view trust_roots();

}  // namespace shell
