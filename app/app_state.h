// The process-wide state: settings, station table, key, flags and indexes.
// Window handles live with the Windows shell (app/win32), not here.
#pragma once
#include <atomic>
#include <cstdint>

#include "config/records.h"
#include "config/station_table.h"

class ModemLink;
class FrontEnd;

struct AppState {
  // Configuration.
  SettingsBlock settings{};
  StationTable stations;
  char encryptionKey[256] = {};  // the stored, scrambled form

  // Stations dialog.
  int editIndex = 0;
  int addingStation = 0;
  StationRecord editRecord{};

  // Window and tray (the values the shells share).
  int skinPending = 1;
  int trayFrame = 2;
  int inboxAlert = 0;
  int inboxStation = 0;

  // Calls and transfers.
  std::atomic<int> lineBusy{0};
  std::atomic<int> callAllowed{1};
  int callStation = 0;
  // The table `callStation` indexes, taken by the scan that found the file.
  StationSnapshot callTable;
  char outgoingPath[260] = {};
  char outgoingName[260] = {};
  int recipientIndex = 0;
  char pickedFile[260] = {};

  // The program's directory: config.bin and term.log always live here.
  char programDir[256] = {};

  ModemLink* link = nullptr;
  FrontEnd* frontEnd = nullptr;
};

extern AppState app;
