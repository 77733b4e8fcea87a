#include "app/win32/ui_state.h"

namespace brenko {

UiState ui;

}  // namespace brenko
