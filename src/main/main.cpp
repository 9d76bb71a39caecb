// The launcher's executable. Command-line arguments change nothing.
#include "main/iniciar.hpp"

int main() { return torvanel::iniciar_aplicativo(); }
