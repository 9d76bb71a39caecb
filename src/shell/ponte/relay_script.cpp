/*
 * Builds the injected relay: relay.js's function text, then a call passing both bounds as
 * decimals.
 */
#include <string>

#include "shell/core/bridge_request.hpp"
#include "shell/ponte/ponte.hpp"

namespace shell::ponte {

std::string relay_script() {
  return std::string(relay()) + "(" + std::to_string(kMaxBridgeRequest) + "," + std::to_string(kOversizeScan) + ");\n";
}

}  // namespace shell::ponte
