// As with the status panel, one request to the main thread at a time is
// enough: the main thread shows the texts as they are when it gets to them,
// the latest report's, so a worker reporting every block never floods its
// queue.
#include "app/win32/transfer_display.h"

#include <windows.h>

#include <atomic>
#include <mutex>

#include "app/win32/main_window.h"
#include "app/win32/status_panel.h"
#include "app/win32/tray.h"
#include "app/win32/ui_state.h"

namespace brenko {

namespace {

std::mutex textsMutex;
bool onLine = false;
std::string tipText, entryText;
std::atomic<bool> refreshPending{false};

void AskMainThread() {
  if (!ui.mainWindow) return;
  if (!refreshPending.exchange(true) &&
      !PostMessageA(ui.mainWindow, kTransferChangedMessage, 0, 0))
    refreshPending = false;
}

}  // namespace

void ShowTransfer(const std::string& tip, const std::string& panelEntry) {
  {
    std::lock_guard<std::mutex> lock(textsMutex);
    onLine = true;
    tipText = tip;
    entryText = panelEntry;
  }
  AskMainThread();
}

void EndTransfer() {
  {
    std::lock_guard<std::mutex> lock(textsMutex);
    onLine = false;
    tipText.clear();
    entryText.clear();
  }
  AskMainThread();
}

void RefreshTransfer() {
  // Cleared before the texts are read: a report from now on asks again.
  refreshPending = false;
  std::string tip;
  {
    std::lock_guard<std::mutex> lock(textsMutex);
    tip = onLine ? tipText : kTrayTip;
  }
  SetTrayTip(tip.c_str());
  RefreshStatusPanel();
}

std::string TransferPanelEntry() {
  std::lock_guard<std::mutex> lock(textsMutex);
  return onLine ? entryText : std::string();
}

}  // namespace brenko
