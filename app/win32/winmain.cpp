// terminal.exe: the Windows entry. Registers the window class, runs the
// start-up sequence and then the message loop until the window is gone.
#include <windows.h>

#include "app/app_state.h"
#include "app/startup.h"
#include "app/win32/main_window.h"
#include "app/win32/win32_front_end.h"
#include "app/win32/win32_shell.h"
#include "link/modem_link.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR, int showCommand) {
  if (!previous && !RegisterMainClass(instance)) return 0;

  static Win32FrontEnd frontEnd;
  app.frontEnd = &frontEnd;
  app.link = new ModemLink();  // lives until the process ends
  Win32Shell shell(instance, showCommand);
  if (!StartUp(shell)) return 0;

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
