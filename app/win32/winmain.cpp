// terminal.exe: the Windows entry. Registers the window class, runs the
// start-up sequence and then the message loop until the window is gone.
#include <windows.h>

#include "app/program.h"
#include "app/startup.h"
#include "app/win32/main_window.h"
#include "app/win32/ui_state.h"
#include "app/win32/win32_front_end.h"
#include "app/win32/win32_shell.h"

using namespace brenko;

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int showCommand) {
  if (!previous && !RegisterMainClass(instance)) return 0;

  // These live until the process ends.
  auto* frontEnd = new Win32FrontEnd();
  auto* link = new ModemLink();
  ui.program = new Program(*link, *frontEnd);
  Win32Shell shell(instance, showCommand, *ui.program);
  if (StartUp(shell, *ui.program) != StartOutcome::Running) return 0;

  MSG msg{};
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The worker threads are not joined and may be inside a read on the port
  // or the log: nothing is torn down under them. ExitProcess ends them,
  // closes the log and the port handles, and runs no static destructors.
  ExitProcess(UINT(msg.wParam));
}
