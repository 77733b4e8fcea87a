// Texts carried in a frame's payload: written from byte 9 with their NUL,
// read up to the first NUL or the payload's end.
#pragma once
#include <string>

#include "link/call/frames.h"

namespace brenko {

// The payload's text; never reads past the payload.
std::string PayloadText(const LinkFrame& f);
// Copies `text` with its NUL into the payload; false (payload untouched)
// when it does not fit.
bool PutPayloadText(LinkFrame& f, const char* text);
// The same, with the rest of the payload cleared: for a frame a peer echoes
// back, so that nothing behind the text can return to us as if it were news.
bool PutOnlyPayloadText(LinkFrame& f, const char* text);

}  // namespace brenko
