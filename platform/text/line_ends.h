// Line ends of text read from a file or the clipboard, which may use CR LF, LF or a lone CR, in any mixture: the
// compiler and the editor both read each as one LF.
#pragma once

#include <string>

namespace kx::platform {

/// Makes every CR LF, and every CR alone, one LF. A text without a CR is left as it is, and nothing is copied.
void NormaliseLineEnds(std::string& text);

}  // namespace kx::platform
