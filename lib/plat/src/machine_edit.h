// Changes to the machine description made by the set-up calls. The file is
// rewritten whole into a temporary beside it and renamed over it, so a
// reader in another process sees the old or the new text, never a part.
#pragma once
#include <functional>
#include <pugixml.hpp>

#include "plat/error.h"

namespace plat::detail {

// Loads the description (a missing file is an empty <machine>), lets `edit`
// change the <machine> element and writes the result back; editors of
// several processes are serialised by a lock file beside it. False with
// the Win32 error when the file cannot be read or written.
bool editMachineDescription(const std::function<void(pugi::xml_node machine)>& edit, DWORD& error);

}  // namespace plat::detail
