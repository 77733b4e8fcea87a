// Which characters a Hayes modem dials: the check finds a phone number a
// modem would refuse or misread ("office", a letter O for a zero).
#pragma once
#include <string>

namespace brenko {

// The first character of `phone` outside the dial string (digits, * # +,
// the modifiers , ; ! @ W P T in either case, and the spaces, dashes,
// dots and brackets modems pass over); 0 when there is none. The DTMF
// letters A-D are refused too: no exchange a station dials uses them, and a
// letter in a number is far more often a slip.
char FirstUndialable(const char* phone);
// The same set in words, for the message.
std::string DialableCharacters();

}  // namespace brenko
