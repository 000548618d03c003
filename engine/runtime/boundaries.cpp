// The boundaries of the exports whose bodies are in this piece; the library links every piece whole, so each piece
// brings its own, and a program that links a piece alone gets its exports with their boundaries.
#include "engine/core/exports/boundary.h"

using namespace kx::host::boundary;

KX_RUNTIME_EXPORTS(KX_BOUNDARY)
