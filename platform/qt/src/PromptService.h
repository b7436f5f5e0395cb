// The Qt prompt service's parts that tests reach directly.
#pragma once

#include "win32/prompt.h"

#include <string>
#include <vector>

namespace kel::qt
{

// The path with "." + ext appended when its file name has no extension; otherwise unchanged.
std::string WithDefaultExtension(const std::string& path, const std::string& ext);

// Shows one prompt with Qt's dialogs on the calling (user-interface) thread.
PromptReply ShowPrompt(const PromptRequest& request);

} // namespace kel::qt
