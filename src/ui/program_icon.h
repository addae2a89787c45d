// The program's icon, the same design as the one the desktop's menus show, drawn as shapes at whatever
// size the tray or the task bar asks for; a second look of it tells that a call rings.
#pragma once

#include <QIcon>

namespace ringwell {

enum class ProgramIconLook { Idle, Ringing };

[[nodiscard]] QIcon ProgramIcon(ProgramIconLook look = ProgramIconLook::Idle);

}  // namespace ringwell
