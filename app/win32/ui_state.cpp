#include "app/win32/ui_state.h"

UiState ui;
