// The view's commands that open a tool window or start a job of app/tools:
// the iteration, status, location and Julia-seed windows, the fractal size,
// the colour tools, the automatic explorer, posters and movies. The program
// installs AddToolCommands as the view command installer (ExploredView.h),
// so that every view carries them in its own table.
#pragma once

namespace app {
class ExploredView;
}  // namespace app

namespace app::tools {

void AddToolCommands(ExploredView& view);

}  // namespace app::tools
